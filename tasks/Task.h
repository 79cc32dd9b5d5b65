#pragma once
// The base of every background job. A job starts its work in PerformTask and returns at once; when
// the work is over (its reply handled, whatever it said) it calls the base PerformTask exactly
// once, which tells its queue that the next job may start.
#include <any>
#include <string>

#include "tasks/Event.h"

namespace HTTPTaskQueue {

class TaskQueue;
class Task;

using ProgressEventHandler = Event<int /*percentFinished*/>;
using AddLogEventHandler = Event<const std::string& /*text*/>;
using TaskEventHandler = Event<Task& /*sender*/, const EventArgs&>;

class Task {
 public:
  virtual ~Task() = default;
  Task(const Task&) = delete;
  Task& operator=(const Task&) = delete;

  ProgressEventHandler Progress;
  AddLogEventHandler AddLog;
  TaskEventHandler Started;
  TaskEventHandler Finished;

  bool IsAborting() const { return aborting; }
  const std::string& TaskName() const { return taskName; }

  // OnStart, then PerformTask; param is not used.
  void Start(const std::any& param);

  // Logs "User aborted " and the name through AddLog, then flags the job. The work goes on.
  virtual void Abort();

 protected:
  Task() = default;
  explicit Task(std::string name) : taskName(std::move(name)) {}

  // Overrides start the work; the base version is the completion signal.
  virtual void PerformTask();
  virtual void OnStart();
  virtual void OnFinished();
  virtual void OnProgress(int percent);
  virtual void OnAddLog(const std::string& text);

  std::string taskName;

 private:
  friend class TaskQueue;
  // Frames of this job's own calls on the stack; a queue frees a finished job only at zero.
  int m_activeCalls = 0;
  bool aborting = false;
};

}  // namespace HTTPTaskQueue
