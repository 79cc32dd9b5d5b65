#pragma once
// The registry of task queues by name; names compare without regard to letter case.
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "tasks/TaskQueue.h"

namespace HTTPTaskQueue {

class TaskQueueTable {
 public:
  ~TaskQueueTable();
  TaskQueueTable(const TaskQueueTable&) = delete;
  TaskQueueTable& operator=(const TaskQueueTable&) = delete;

  // The one table of the process, created on first use.
  static TaskQueueTable& Instance();

  // Instance().GetTaskQueue(index), whatever table it is called on.
  TaskQueue& operator[](const std::string& index) const;
  // The queue of that name, created if missing.
  TaskQueue& GetTaskQueue(const std::string& name);
  // Aborts every running queue and forgets every queue.
  void Abort();
  // Aborts and forgets one queue; an unknown name does nothing.
  void AbortTaskQueue(const std::string& name);
  bool IsRunning();

 protected:
  TaskQueueTable() = default;

 private:
  struct CaseBlindLess {
    bool operator()(const std::string& a, const std::string& b) const;
  };
  void Forget(std::unique_ptr<TaskQueue> q);

  std::map<std::string, std::unique_ptr<TaskQueue>, CaseBlindLess> schedulars;
  // Queues taken out of the table stay alive: an aborted job's work goes on and its late
  // completion comes back to its queue.
  std::vector<std::unique_ptr<TaskQueue>> m_forgotten;
  std::recursive_mutex m_lock;
};

}  // namespace HTTPTaskQueue
