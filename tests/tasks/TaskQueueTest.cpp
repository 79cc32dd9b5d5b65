/*
 * Drives task queues with fake jobs and checks the order of events through a journal of strings. A
 * FakeJob that has started stays unfinished until the test calls Reply(), or replies inside its
 * own start when completeAtOnce is set, so the test decides when each completion comes. make()
 * returns the owning pointer beside a raw one, which the test keeps after AddTask() has taken the
 * job. Queues are reached through one shared table, which the fixture aborts before and after each
 * test. The last test covers Event alone, without a queue.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "tasks/Task.h"
#include "tasks/TaskQueue.h"
#include "tasks/TaskQueueTable.h"

using namespace HTTPTaskQueue;

namespace {

// What happened, in order, across jobs and queues.
using Journal = std::vector<std::string>;

// A job whose work ends when the test says so (as a reply would), or at once if asked.
class FakeJob : public Task {
 public:
  // alive, when given, goes up here and down in the destructor, so a test can see how many of its
  // jobs still exist.
  FakeJob(std::string name, Journal& journal, int* alive = nullptr)
      : Task(std::move(name)), m_journal(journal), m_alive(alive) {
    if (m_alive) ++*m_alive;
  }
  FakeJob(Journal& journal) : m_journal(journal) {}
  ~FakeJob() override {
    if (m_alive) --*m_alive;
  }

  // Runs before the base completion, as a reply handler does its own work first.
  std::function<void()> onReply;
  bool completeAtOnce = false;
  bool throwOnStart = false;

  // The qualified call runs the base PerformTask(), which completes the job. A plain PerformTask()
  // would land in the override below, journal a second "perform" and, with completeAtOnce set,
  // recurse without end.
  void Reply() {
    m_journal.push_back("reply " + TaskName());
    if (onReply) onReply();
    Task::PerformTask();
  }

 protected:
  // Does not call the base, so a job that neither throws nor replies at once is still the current
  // one when its start returns. The throw comes before the reply: a job with both flags set fails
  // without completing.
  void PerformTask() override {
    m_journal.push_back("perform " + TaskName());
    if (throwOnStart) throw std::runtime_error("cannot send");
    if (completeAtOnce) Reply();
  }

 private:
  Journal& m_journal;
  int* m_alive = nullptr;
};

// owned is moved into a queue, while job stays usable for as long as the new owner keeps the
// object.
struct Made {
  std::unique_ptr<FakeJob> owned;
  FakeJob* job;
};

Made make(const std::string& name, Journal& journal, int* alive = nullptr) {
  auto owned = std::make_unique<FakeJob>(name, journal, alive);
  // Taken before the return statement moves owned and leaves it null.
  FakeJob* raw = owned.get();
  return {std::move(owned), raw};
}

class TaskQueueTest : public ::testing::Test {
 protected:
  void SetUp() override { TaskQueueTable::Instance().Abort(); }
  // The fixture's journal still exists at this point, so handlers from watch() can write to it
  // while the queues are aborted.
  void TearDown() override { TaskQueueTable::Instance().Abort(); }

  // The queue's own events written into the journal.
  void watch(TaskQueue& q) {
    q.TaskStarting.subscribe([this](Task& t, std::any&) { journal.push_back("starting " + t.TaskName()); });
    q.Finished.subscribe([this](TaskQueue&, const EventArgs&) { journal.push_back("queue finished"); });
  }

  Journal journal;
};

TEST_F(TaskQueueTest, RunsOneJobAtATimeInTheOrderQueued) {
  TaskQueue& q = TaskQueue::Default();
  watch(q);
  auto a = make("A", journal);
  auto b = make("B", journal);
  q.AddTask(std::move(a.owned));
  q.AddTask(std::move(b.owned));
  // The first starts inside its AddTask; the second waits.
  EXPECT_EQ(journal, (Journal{"starting A", "perform A"}));
  EXPECT_TRUE(q.IsRunning());
  // Waiting() leaves out the current job: A runs, only B counts.
  EXPECT_EQ(q.Waiting(), 1u);

  a.job->Reply();
  // The second starts inside the first job's completion, before the reply handler returns.
  EXPECT_EQ(journal, (Journal{"starting A", "perform A", "reply A", "starting B", "perform B"}));
  b.job->Reply();
  EXPECT_EQ(journal.back(), "queue finished");
  EXPECT_FALSE(q.IsRunning());
}

TEST_F(TaskQueueTest, JobsQueuedFromAReplyRunAfterItInOrder) {
  TaskQueue& q = TaskQueue::Default();
  watch(q);
  auto reg = make("Register", journal);
  // Both jobs are added while Register is still current, so neither may start before its base
  // completion; "queued two" ahead of "starting Login" shows that. Login then completes inside its
  // own start, and GetUser has to follow from there.
  reg.job->onReply = [this] {
    auto login = make("Login", journal);
    login.job->completeAtOnce = true;  // completes inside its own start: the lock is taken again
    auto user = make("GetUser", journal);
    user.job->completeAtOnce = true;
    TaskQueue::Default().AddTask(std::move(login.owned));
    TaskQueue::Default().AddTask(std::move(user.owned));
    journal.push_back("queued two");
  };
  q.AddTask(std::move(reg.owned));
  reg.job->Reply();
  EXPECT_EQ(journal, (Journal{"starting Register", "perform Register", "reply Register", "queued two",
                              "starting Login", "perform Login", "reply Login", "starting GetUser",
                              "perform GetUser", "reply GetUser", "queue finished"}));
  EXPECT_FALSE(q.IsRunning());
}

TEST_F(TaskQueueTest, EventsAreRaisedInOrder) {
  TaskQueue& q = TaskQueue::Default();
  q.Starting.subscribe([this](TaskQueue&, TaskQueue::CancelEventArgs& e) {
    journal.push_back(std::string("queue starting, cancel ") + (e.Cancel() ? "true" : "false"));
  });
  watch(q);
  // Subscribed after watch(), so for each job this line comes after "starting".
  q.TaskStarting.subscribe([this](Task&, std::any& param) {
    journal.push_back(std::string("second starting handler, param ") + (param.has_value() ? "set" : "none"));
    param = 7;  // handlers may replace it; the job does not use it
  });
  auto a = make("A", journal);
  a.job->Started.subscribe([this](Task& t, const EventArgs&) { journal.push_back("started " + t.TaskName()); });
  a.job->Finished.subscribe([this](Task& t, const EventArgs&) { journal.push_back("finished " + t.TaskName()); });
  auto b = make("B", journal);
  b.job->completeAtOnce = true;
  q.AddTask(std::move(a.owned));
  q.AddTask(std::move(b.owned));
  a.job->Reply();
  // The queue's Starting event comes once, when the idle queue begins, and not again for B. The
  // parameter is "none" both times: the 7 set for A must not carry over to B. B has no "started"
  // or "finished" line because only A's own events are subscribed to.
  EXPECT_EQ(journal, (Journal{"queue starting, cancel false", "starting A", "second starting handler, param none",
                              "started A", "perform A", "reply A", "finished A", "starting B",
                              "second starting handler, param none", "perform B", "reply B", "queue finished"}));
}

TEST_F(TaskQueueTest, QueueFinishedOnceForEveryTimeItRunsDry) {
  TaskQueue& q = TaskQueue::Default();
  int drained = 0;
  q.Finished.subscribe([&](TaskQueue& sender, const EventArgs&) {
    EXPECT_EQ(&sender, &q);
    ++drained;
  });
  // The count, traced: A replies while A2 waits, so it stays 0; A2 empties the queue and makes it
  // 1. B and C each complete inside AddTask() and run the queue dry on their own, giving 2 and 3.
  for (const char* name : {"A", "B", "C"}) {
    auto j = make(name, journal);
    j.job->completeAtOnce = std::string(name) != "A";
    auto* first = j.job;
    q.AddTask(std::move(j.owned));
    if (std::string(name) == "A") {
      auto second = make("A2", journal);
      q.AddTask(std::move(second.owned));
      first->Reply();
      EXPECT_EQ(drained, 0) << "a job was still waiting";
      second.job->Reply();
      EXPECT_EQ(drained, 1);
    }
  }
  EXPECT_EQ(drained, 3);
}

TEST_F(TaskQueueTest, AJobThatNeverCompletesHoldsTheQueue) {
  TaskQueue& q = TaskQueue::Default();
  auto silent = make("Silent", journal);
  q.AddTask(std::move(silent.owned));
  for (int i = 0; i < 3; ++i) q.AddTask(std::make_unique<FakeJob>("Later", journal));
  EXPECT_EQ(q.CurrentTask(), silent.job);
  EXPECT_EQ(q.Waiting(), 3u);
  // Without watch() the journal holds only what the jobs write themselves, so one line means that
  // one job has started.
  EXPECT_EQ(journal, (Journal{"perform Silent"}));
}

TEST_F(TaskQueueTest, ACancelledStartHoldsTheQueueUntilAbortOrClear) {
  for (const bool useAbort : {true, false}) {
    SCOPED_TRACE(useAbort ? "abort" : "clear");
    // Gives the second round a fresh default queue; on the old one watch() would subscribe twice
    // and double each line. The journal is cleared after this call, since aborting the queue that
    // still runs "Next" can write to it.
    TaskQueueTable::Instance().Abort();
    journal.clear();
    TaskQueue& q = TaskQueue::Default();
    watch(q);
    const int token = q.Starting.subscribe([](TaskQueue&, TaskQueue::CancelEventArgs& e) { e.Cancel(true); });
    q.AddTask(std::make_unique<FakeJob>("First", journal));
    q.AddTask(std::make_unique<FakeJob>("Second", journal));
    EXPECT_FALSE(q.IsRunning());
    // No job became current, so both count as waiting.
    EXPECT_EQ(q.Waiting(), 2u);
    EXPECT_TRUE(journal.empty());
    // Abort() raises Finished even though nothing was running, while Clear() empties the queue
    // silently.
    if (useAbort) {
      q.Abort();
      EXPECT_EQ(journal, (Journal{"queue finished"}));
    } else {
      q.Clear();
      EXPECT_TRUE(journal.empty());
    }
    EXPECT_EQ(q.Waiting(), 0u);
    // Left in place, this handler would cancel the start of "Next" as well.
    q.Starting.unsubscribe(token);
    auto next = make("Next", journal);
    q.AddTask(std::move(next.owned));
    EXPECT_EQ(q.CurrentTask(), next.job);
  }
}

TEST_F(TaskQueueTest, AbortFlagsTheRunningJobDropsTheWaitingOnesAndGoesIdle) {
  TaskQueue& q = TaskQueue::Default();
  watch(q);
  // On an idle queue: only the finished event.
  q.Abort();
  EXPECT_EQ(journal, (Journal{"queue finished"}));
  journal.clear();

  auto running = make("Running", journal);
  std::vector<std::string> logged;
  running.job->AddLog.subscribe([&](const std::string& text) { logged.push_back(text); });
  q.AddTask(std::move(running.owned));
  q.AddTask(std::make_unique<FakeJob>("Waiting", journal));
  q.Abort();
  EXPECT_FALSE(q.IsRunning());
  EXPECT_EQ(q.Waiting(), 0u);
  // The job is read after Abort(), so the queue must keep an aborted job alive instead of freeing
  // it on the spot.
  EXPECT_TRUE(running.job->IsAborting());
  // Only the running job logs an abort; the waiting one is dropped without a word and never
  // performs.
  EXPECT_EQ(logged, (std::vector<std::string>{"User aborted Running"}));
  EXPECT_EQ(journal, (Journal{"starting Running", "perform Running", "queue finished"}));
}

TEST_F(TaskQueueTest, AbortOfAJobWithoutANameLogsTheBareText) {
  Journal j;
  FakeJob job(j);
  // Starts with a text that Abort() does not log, so a missing event cannot pass for an empty
  // name. The job is in no queue here: Abort() has to work on a job alone.
  std::string logged = "nothing";
  job.AddLog.subscribe([&](const std::string& text) { logged = text; });
  EXPECT_FALSE(job.IsAborting());
  job.Abort();
  EXPECT_EQ(logged, "User aborted ");
  EXPECT_TRUE(job.IsAborting());
}

// An aborted job's request goes on; its reply must neither start a second job beside the one now
// running nor restart anything, and the queue must carry on in order afterwards.
TEST_F(TaskQueueTest, ALateCompletionAfterAbortDoesNotDisturbTheQueue) {
  TaskQueue& q = TaskQueue::Default();
  watch(q);
  int alive = 0;
  auto aborted = make("Aborted", journal, &alive);
  q.AddTask(std::move(aborted.owned));
  q.Abort();
  auto b = make("B", journal, &alive);
  auto c = make("C", journal, &alive);
  q.AddTask(std::move(b.owned));
  q.AddTask(std::move(c.owned));
  // Drops the lines from the starts and the abort, so the checks below see only what the late
  // reply and its successors cause.
  journal.clear();

  aborted.job->Reply();  // the late reply
  EXPECT_EQ(journal, (Journal{"reply Aborted"}));
  EXPECT_EQ(q.CurrentTask(), b.job);
  // Taking the late reply for B's completion would have started C and left 0 waiting.
  EXPECT_EQ(q.Waiting(), 1u);

  b.job->Reply();
  EXPECT_EQ(journal, (Journal{"reply Aborted", "reply B", "starting C", "perform C"}));
  c.job->Reply();
  EXPECT_EQ(journal.back(), "queue finished");
  // Finished jobs are released once nothing of theirs is on the stack.
  q.AddTask(std::make_unique<FakeJob>("D", journal, &alive));
  // Of the four jobs, Aborted, B and C have completed and must be gone, which leaves D. The check
  // waits for another AddTask() because C cannot be freed inside its own Reply(), where its member
  // functions are still running.
  EXPECT_EQ(alive, 1);
}

TEST_F(TaskQueueTest, ASecondCompletionOfTheSameJobIsIgnored) {
  TaskQueue& q = TaskQueue::Default();
  watch(q);
  auto a = make("A", journal);
  auto b = make("B", journal);
  q.AddTask(std::move(a.owned));
  q.AddTask(std::move(b.owned));
  q.AddTask(std::make_unique<FakeJob>("C", journal));
  a.job->Reply();
  // If this counted as a completion, B would give way to C and nothing would wait. The call also
  // needs A to be alive still after its first completion.
  a.job->Reply();
  EXPECT_EQ(q.CurrentTask(), b.job);
  EXPECT_EQ(q.Waiting(), 1u);
}

TEST_F(TaskQueueTest, FailuresPropagateAndLeaveTheQueueConsistent) {
  TaskQueue& q = TaskQueue::Default();
  // A Starting handler that throws: the job stays queued and nothing starts.
  const int token = q.Starting.subscribe([](TaskQueue&, TaskQueue::CancelEventArgs&) { throw std::runtime_error("no"); });
  EXPECT_THROW(q.AddTask(std::make_unique<FakeJob>("Held", journal)), std::runtime_error);
  EXPECT_FALSE(q.IsRunning());
  EXPECT_EQ(q.Waiting(), 1u);
  q.Starting.unsubscribe(token);
  // "Held" is still waiting; left there, it would be the first to start at the next AddTask(), and
  // "Failing" would not become current.
  q.Clear();

  // A job whose start fails stays the current one; the queue is not left locked.
  auto failing = make("Failing", journal);
  failing.job->throwOnStart = true;
  EXPECT_THROW(q.AddTask(std::move(failing.owned)), std::runtime_error);
  EXPECT_EQ(q.CurrentTask(), failing.job);
  q.AddTask(std::make_unique<FakeJob>("After", journal));
  // A failed start is not a completion, so "Failing" goes on holding the queue and "After" has to
  // wait. That this AddTask() returns at all shows that the exception released the lock.
  EXPECT_EQ(q.Waiting(), 1u);
}

TEST_F(TaskQueueTest, NoJobQueuesNothing) {
  TaskQueue& q = TaskQueue::Default();
  watch(q);
  q.AddTask(nullptr);
  EXPECT_FALSE(q.IsRunning());
  // Also rules out a "queue finished" line: adding null must not look like a queue that ran dry.
  EXPECT_TRUE(journal.empty());
}

TEST_F(TaskQueueTest, TableFindsQueuesByNameWithoutRegardToCase) {
  TaskQueueTable& table = TaskQueueTable::Instance();
  TaskQueue& def = TaskQueue::Default();
  // Compares addresses: repeated look-ups must give the same queue, not an equal one.
  EXPECT_EQ(&TaskQueue::Default(), &def);
  EXPECT_EQ(&table.GetTaskQueue("defaulttaskqueue"), &def);
  EXPECT_EQ(&table["DEFAULTTASKQUEUE"], &def);
  TaskQueue& other = table.GetTaskQueue("Uploads");
  EXPECT_NE(&other, &def);
  EXPECT_EQ(&table.GetTaskQueue("uploads"), &other);
  // The whole name has to match; a shared beginning is not enough.
  EXPECT_NE(&table.GetTaskQueue("Upload"), &other);

  EXPECT_FALSE(table.IsRunning());
  auto job = make("Running", journal);
  other.AddTask(std::move(job.owned));
  EXPECT_TRUE(table.IsRunning());

  // An unknown name is no error and leaves the running queue alone.
  table.AbortTaskQueue("no such queue");
  EXPECT_TRUE(table.IsRunning());
  table.AbortTaskQueue("UPLOADS");
  EXPECT_TRUE(job.job->IsAborting());
  EXPECT_FALSE(table.IsRunning());
}

TEST_F(TaskQueueTest, TableAbortGivesAFreshDefaultQueue) {
  TaskQueue& before = TaskQueue::Default();
  auto running = make("Running", journal);
  before.AddTask(std::move(running.owned));
  before.AddTask(std::make_unique<FakeJob>("Waiting", journal));
  auto idleHeld = make("Held", journal);
  std::vector<std::string> heldLog;
  idleHeld.job->AddLog.subscribe([&](const std::string& text) { heldLog.push_back(text); });
  TaskQueue& held = TaskQueueTable::Instance().GetTaskQueue("Held");
  // Cancelling the start leaves this queue with a waiting job but not running, the case that the
  // table's Abort() treats as idle. Its job therefore must not log "User aborted Held".
  held.Starting.subscribe([](TaskQueue&, TaskQueue::CancelEventArgs& e) { e.Cancel(true); });
  held.AddTask(std::move(idleHeld.owned));

  TaskQueueTable::Instance().Abort();
  EXPECT_TRUE(running.job->IsAborting());
  EXPECT_TRUE(heldLog.empty()) << "idle queues are dropped without being aborted";
  TaskQueue& after = TaskQueue::Default();
  // Neither the running job nor the waiting one may turn up in the queue that Default() returns
  // now.
  EXPECT_FALSE(after.IsRunning());
  EXPECT_EQ(after.Waiting(), 0u);
  // The aborted job's late reply still finds its queue and job alive.
  running.job->Reply();
  auto fresh = make("Fresh", journal);
  after.AddTask(std::move(fresh.owned));
  // "Fresh" is current straight after AddTask(), so the late reply has left nothing behind that
  // blocks the new queue.
  EXPECT_EQ(after.CurrentTask(), fresh.job);
}

}  // namespace

TEST(TaskEvent, ChangesMadeWhileRaisingTakeEffectFromTheNextRaise) {
  HTTPTaskQueue::Event<int> event;
  std::vector<std::string> calls;
  // Declared ahead of both handlers because the first one captures it by reference; the token is
  // filled in by the second subscribe(), before any raise reads it.
  int second = 0;
  const int first = event.subscribe([&](int n) {
    calls.push_back("first " + std::to_string(n));
    if (n == 1) {
      event.unsubscribe(second);  // already subscribed: still called in this raise
      event.subscribe([&](int m) { calls.push_back("late " + std::to_string(m)); });
    }
  });
  second = event.subscribe([&](int n) {
    calls.push_back("second " + std::to_string(n));
    if (n == 1) event.raise(2);  // a raise inside a raise already sees the unsubscription
  });
  event.raise(1);
  event.raise(3);
  event.unsubscribe(first);
  event.raise(4);
  // Traced: raise(1) calls the two handlers present when it began, so "late" misses 1. The
  // raise(2) nested in the second handler sees the changed list, first and late. After raise(3)
  // the first handler goes too, so 4 reaches only "late", the one subscription left.
  EXPECT_EQ(calls, (std::vector<std::string>{"first 1", "second 1", "first 2", "late 2", "first 3", "late 3", "late 4"}));
  EXPECT_EQ(event.size(), 1u);
}
