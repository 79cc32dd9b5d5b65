/*
 * Raises a job's events and counts the job's own frames while Start and the base PerformTask run.
 * A Finished handler may make the queue retire the job in mid-call, so the count must cover the
 * raise.
 */
#include "tasks/Task.h"

namespace HTTPTaskQueue {
namespace {

// Counts a call of the job's own code while it is on the stack.
class ActiveCall {
 public:
  explicit ActiveCall(int& count) : m_count(count) { ++m_count; }
  ~ActiveCall() { --m_count; }
  ActiveCall(const ActiveCall&) = delete;
  ActiveCall& operator=(const ActiveCall&) = delete;

 private:
  int& m_count;
};

}  // namespace

// A job that completes inside its own start reaches a count of 2 and stays unfreeable until Start
// returns.
void Task::Start(const std::any& /*param*/) {
  const ActiveCall call(m_activeCalls);
  OnStart();
  PerformTask();
}

void Task::PerformTask() {
  const ActiveCall call(m_activeCalls);
  OnFinished();
}

void Task::OnStart() {
  if (!Started.empty()) Started.raise(*this, EventArgs{});
}

void Task::OnFinished() {
  if (!Finished.empty()) Finished.raise(*this, EventArgs{});
}

void Task::OnProgress(int percent) {
  if (!Progress.empty()) Progress.raise(percent);
}

void Task::OnAddLog(const std::string& text) {
  if (!AddLog.empty()) AddLog.raise(text);
}

void Task::Abort() {
  OnAddLog("User aborted " + taskName);
  aborting = true;
}

}  // namespace HTTPTaskQueue
