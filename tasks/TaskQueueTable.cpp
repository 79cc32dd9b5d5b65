#include "tasks/TaskQueueTable.h"

#include <algorithm>

namespace HTTPTaskQueue {

namespace {
// Letter case folded for ASCII letters only, as toupper does in the C locale; inline, since every
// job queued in play looks its queue up by name.
constexpr unsigned char upper(unsigned char c) { return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 'a' + 'A') : c; }
}  // namespace

bool TaskQueueTable::CaseBlindLess::operator()(const std::string& a, const std::string& b) const {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                      [](unsigned char x, unsigned char y) { return upper(x) < upper(y); });
}

TaskQueueTable::~TaskQueueTable() { Abort(); }

TaskQueueTable& TaskQueueTable::Instance() {
  static TaskQueueTable instance;
  return instance;
}

TaskQueue& TaskQueueTable::operator[](const std::string& index) const { return Instance().GetTaskQueue(index); }

TaskQueue& TaskQueueTable::GetTaskQueue(const std::string& name) {
  const std::lock_guard lock(m_lock);
  auto it = schedulars.find(name);
  if (it == schedulars.end()) it = schedulars.emplace(name, std::make_unique<TaskQueue>()).first;
  return *it->second;
}

void TaskQueueTable::Abort() {
  const std::lock_guard lock(m_lock);
  for (auto& [name, q] : schedulars)
    if (q->IsRunning()) q->Abort();
  for (auto& [name, q] : schedulars) Forget(std::move(q));
  schedulars.clear();
}

void TaskQueueTable::AbortTaskQueue(const std::string& name) {
  const std::lock_guard lock(m_lock);
  const auto it = schedulars.find(name);
  if (it == schedulars.end()) return;
  it->second->Abort();
  Forget(std::move(it->second));
  schedulars.erase(it);
}

bool TaskQueueTable::IsRunning() {
  const std::lock_guard lock(m_lock);
  return std::any_of(schedulars.begin(), schedulars.end(), [](const auto& e) { return e.second->IsRunning(); });
}

void TaskQueueTable::Forget(std::unique_ptr<TaskQueue> q) {
  // Idle queues hold no job whose work goes on; only aborted ones need to outlive the table entry.
  if (q && q->HasWorkInFlight()) m_forgotten.push_back(std::move(q));
}

}  // namespace HTTPTaskQueue
