#pragma once
// Runs jobs strictly one after another, in the order queued. Starting a job only sends its work
// off; the next job starts when the running one calls the base PerformTask.
#include <any>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "tasks/Event.h"
#include "tasks/Task.h"

namespace HTTPTaskQueue {

class TaskQueue;

using TaskStartingEeventHandler = Event<Task& /*task*/, std::any& /*param*/>;
using TaskQueueEventHandler = Event<TaskQueue& /*sender*/, const EventArgs&>;

class TaskQueue {
 public:
  class CancelEventArgs : public EventArgs {
   public:
    CancelEventArgs() = default;
    explicit CancelEventArgs(bool c) : cancel(c) {}
    bool Cancel() const { return cancel; }
    void Cancel(bool c) { cancel = c; }

   private:
    bool cancel = false;
  };
  using CancelEventHandler = Event<TaskQueue& /*sender*/, CancelEventArgs&>;

  TaskQueue() = default;
  ~TaskQueue();
  TaskQueue(const TaskQueue&) = delete;
  TaskQueue& operator=(const TaskQueue&) = delete;

  // The queue named "DefaultTaskQueue" in the table, looked up on every use.
  static TaskQueue& Default();

  TaskStartingEeventHandler TaskStarting;
  TaskQueueEventHandler Finished;
  CancelEventHandler Starting;

  // Queues a job (the queue owns it from now on), starting it at once if the queue is idle.
  void AddTask(std::unique_ptr<Task> task);
  bool IsRunning() const { return currentTask != nullptr; }
  // Flags the running job as aborted and drops the waiting ones; the queue goes idle.
  void Abort();
  // Drops the waiting jobs; the running one is untouched.
  void Clear() { queue.clear(); }

  // For tests and tools: the jobs waiting, and the running job (none while idle).
  std::size_t Waiting() const { return queue.size(); }
  const Task* CurrentTask() const { return currentTask.get(); }
  // Whether a job that left this queue may still call back into it (aborted, or still unwinding).
  bool HasWorkInFlight() const;

 protected:
  void ProcessNext();

 private:
  void task_Finished(Task& sender, const EventArgs& arguments);
  // ProcessNext, then Finished if the queue ran dry.
  void FinishCurrent();
  // Keeps a job that leaves the queue alive until none of its own calls is on the stack.
  void Retire(std::unique_ptr<Task> task);
  void FreeRetired();

  std::deque<std::unique_ptr<Task>> queue;
  std::unique_ptr<Task> currentTask;
  // Aborted jobs whose work goes on: their late completion must find them alive.
  std::vector<std::unique_ptr<Task>> m_aborted;
  std::vector<std::unique_ptr<Task>> m_retired;
  bool m_ranDry = false;  // set by the ProcessNext that found nothing left to start
  std::recursive_mutex m_lock;
};

}  // namespace HTTPTaskQueue
