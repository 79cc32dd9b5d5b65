#include "service/store/GroupCommit.h"

#include "platform/core/Log.h"
#include "service/store/SqliteError.h"
#include "service/store/Store.h"

namespace service {

// The thread starts in loop() at once, so m_thread must be declared after the members that loop()
// uses.
GroupCommit::GroupCommit(std::unique_ptr<SqliteDatabase> db, std::function<void(SqliteDatabase&)> afterCommit,
                         std::size_t maxBatch)
    : m_db(std::move(db)), m_afterCommit(std::move(afterCommit)), m_maxBatch(maxBatch), m_thread([this] { loop(); }) {}

// Work already queued is still written: loop() returns only once the queue is empty.
GroupCommit::~GroupCommit() {
  {
    const std::lock_guard lock(m_mutex);
    m_stopping = true;
  }
  m_wake.notify_all();
  m_thread.join();
}

// The work runs on the writer thread, and its exception is rethrown here. Work must not call run()
// itself, as the writer would wait for itself forever.
void GroupCommit::run(Work work) {
  std::future<void> done;
  {
    const std::lock_guard lock(m_mutex);
    if (m_stopping) throw StoreUnavailable("the store is closing");
    Pending& pending = m_queue.emplace_back();
    pending.work = std::move(work);
    done = pending.done.get_future();
  }
  m_wake.notify_one();
  done.get();
}

std::size_t GroupCommit::queued() {
  const std::lock_guard lock(m_mutex);
  return m_queue.size();
}

void GroupCommit::loop() {
  for (;;) {
    std::deque<Pending> batch;
    {
      std::unique_lock lock(m_mutex);
      m_wake.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
      if (m_queue.empty()) return;  // stopping, and nothing left to write
      // With a limit of 4, ten waiting requests become batches of 4, 4 and 2.
      while (!m_queue.empty() && batch.size() < m_maxBatch) {
        batch.push_back(std::move(m_queue.front()));
        m_queue.pop_front();
      }
    }
    commit(batch);
    if (m_afterCommit) m_afterCommit(*m_db);
  }
}

void GroupCommit::commit(std::deque<Pending>& batch) {
  SqliteDatabase& db = *m_db;
  try {
    db.exec("BEGIN IMMEDIATE");
  } catch (const SqliteError& e) {
    platform::Log::warning(std::string("store: cannot begin a write: ") + e.what());
    for (Pending& p : batch) p.done.set_exception(std::make_exception_ptr(StoreUnavailable(e.what())));
    return;
  }
  // A savepoint per request, so that one failing request (a taken user name) leaves the others alone.
  for (Pending& p : batch) {
    try {
      db.exec("SAVEPOINT request");
      try {
        p.work(db);
        db.exec("RELEASE request");
      } catch (...) {
        p.failure = std::current_exception();
        if (!sqlite3_get_autocommit(db.handle())) {
          db.exec("ROLLBACK TO request");
          db.exec("RELEASE request");
        }
      }
    } catch (const SqliteError& e) {
      p.failure = std::make_exception_ptr(StoreUnavailable(e.what()));
    }
    if (p.failure && sqlite3_get_autocommit(db.handle())) {
      // SQLite ended the whole transaction on that failure (a full disk, an I/O error, no memory):
      // what ran before it is undone, and what follows would run and commit outside it. No one is
      // told of a write that did not happen, nor of a failure where a write did.
      platform::Log::warning("store: a failed write took its whole transaction with it");
      for (Pending& q : batch) {
        if (&q == &p)
          q.done.set_exception(p.failure);
        else
          q.done.set_exception(std::make_exception_ptr(StoreUnavailable("the write's transaction was rolled back")));
      }
      return;
    }
  }
  try {
    db.exec("COMMIT");
  } catch (const SqliteError& e) {
    platform::Log::warning(std::string("store: commit failed: ") + e.what());
    try {
      db.exec("ROLLBACK");
    } catch (const SqliteError&) {
      // The transaction may already be gone; nothing of it was acknowledged.
    }
    for (Pending& p : batch) p.done.set_exception(std::make_exception_ptr(StoreUnavailable(e.what())));
    return;
  }
  for (Pending& p : batch) {
    if (p.failure)
      p.done.set_exception(p.failure);
    else
      p.done.set_value();
  }
}

}  // namespace service
