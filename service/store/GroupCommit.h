#pragma once
// The one writer of a SQLite file. Writes from many request threads queue up here; the writer runs
// everything queued in one transaction and commits it with one sync, then wakes all of them. Durability
// then costs one sync per batch instead of one per request.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

#include "service/store/SqliteDatabase.h"

namespace service {

class GroupCommit {
 public:
  using Work = std::function<void(SqliteDatabase&)>;

  // afterCommit runs on the writer's thread after each transaction, while no write is in progress.
  explicit GroupCommit(std::unique_ptr<SqliteDatabase> db, std::function<void(SqliteDatabase&)> afterCommit = {},
                       std::size_t maxBatch = 512);
  ~GroupCommit();  // runs what is queued, then stops
  GroupCommit(const GroupCommit&) = delete;
  GroupCommit& operator=(const GroupCommit&) = delete;

  // Runs work in the next transaction and returns once that transaction is durable. An exception from
  // work is rethrown here and undoes only that work, unless SQLite ended the whole transaction on it
  // (a full disk, an I/O error): then every other work of the batch throws StoreUnavailable, none of
  // it written. A failed commit throws StoreUnavailable.
  void run(Work work);
  // Works waiting for the writer to take them.
  std::size_t queued();

 private:
  struct Pending {
    Work work;
    std::promise<void> done;
    std::exception_ptr failure;
  };
  void loop();
  void commit(std::deque<Pending>& batch);

  std::unique_ptr<SqliteDatabase> m_db;
  const std::function<void(SqliteDatabase&)> m_afterCommit;
  const std::size_t m_maxBatch;
  std::mutex m_mutex;
  std::condition_variable m_wake;
  std::deque<Pending> m_queue;
  bool m_stopping = false;
  std::thread m_thread;  // last, so it starts after everything it uses exists
};

}  // namespace service
