#include "tasks/TaskQueue.h"

#include <algorithm>
#include <string>

#include "platform/core/Log.h"
#include "tasks/TaskQueueTable.h"

namespace HTTPTaskQueue {

TaskQueue::~TaskQueue() = default;

TaskQueue& TaskQueue::Default() {
  static const std::string name = "DefaultTaskQueue";  // made once: the name is too long for a string's own buffer
  return TaskQueueTable::Instance().GetTaskQueue(name);
}

void TaskQueue::AddTask(std::unique_ptr<Task> task) {
  if (!task) return;
  {
    const std::lock_guard lock(m_lock);
    FreeRetired();
    queue.push_back(std::move(task));
  }
  if (currentTask) return;
  if (queue.size() > 1) return;
  CancelEventArgs args(false);
  Starting.raise(*this, args);
  if (args.Cancel()) return;
  ProcessNext();
}

void TaskQueue::ProcessNext() {
  const std::lock_guard lock(m_lock);
  if (queue.empty()) {
    Retire(std::move(currentTask));
    m_ranDry = true;
    return;
  }
  Retire(std::move(currentTask));
  FreeRetired();
  currentTask = std::move(queue.front());
  queue.pop_front();
  std::any param;
  TaskStarting.raise(*currentTask, param);
  currentTask->Finished.subscribe([this](Task& sender, const EventArgs& e) { task_Finished(sender, e); });
  currentTask->Start(param);
}

void TaskQueue::task_Finished(Task& sender, const EventArgs& /*arguments*/) {
  // Only the running job may move the queue on. A job that completes after an abort, or a second
  // time, would otherwise start the next job while another one runs and lose that one.
  if (&sender != currentTask.get()) {
    const auto aborted = std::find_if(m_aborted.begin(), m_aborted.end(),
                                      [&](const auto& t) { return t.get() == &sender; });
    if (aborted != m_aborted.end()) {
      platform::Log::info("aborted job " + sender.TaskName() + " completed late; the queue is not moved on");
      std::unique_ptr<Task> late = std::move(*aborted);
      m_aborted.erase(aborted);
      Retire(std::move(late));
    } else {
      platform::Log::warning("job " + sender.TaskName() + " signalled completion again; ignored");
    }
    return;
  }
  FinishCurrent();
}

void TaskQueue::FinishCurrent() {
  // A job that completes inside the start of the next one drains the queue in the inner call; the
  // outer call must not report that same drain again.
  m_ranDry = false;
  ProcessNext();
  if (!currentTask && m_ranDry) {
    m_ranDry = false;
    Finished.raise(*this, EventArgs{});
  }
}

void TaskQueue::Abort() {
  try {
    if (currentTask) currentTask->Abort();
  } catch (...) {
    // An aborting job's own failure must not keep the queue from going idle.
  }
  {
    const std::lock_guard lock(m_lock);
    queue.clear();
    if (currentTask) m_aborted.push_back(std::move(currentTask));
  }
  FinishCurrent();
}

bool TaskQueue::HasWorkInFlight() const {
  return currentTask || !m_aborted.empty() ||
         std::any_of(m_retired.begin(), m_retired.end(), [](const auto& t) { return t->m_activeCalls > 0; });
}

void TaskQueue::Retire(std::unique_ptr<Task> task) {
  if (task) m_retired.push_back(std::move(task));
}

void TaskQueue::FreeRetired() {
  std::erase_if(m_retired, [](const auto& t) { return t->m_activeCalls == 0; });
}

}  // namespace HTTPTaskQueue
