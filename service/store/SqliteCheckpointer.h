#pragma once
// Keeps the write-ahead log short without stalling the writer. SQLite can start the log over only once
// every frame in it has been copied back into the database file, and only between two write
// transactions; a copy done while the writer carries on never gets to the end, since frames keep coming.
// So the copying is split: this class's own thread and connection copy in the background, with passive
// checkpoints that never wait for the writer, until what is left is small; then the writer, between two
// commits, copies the few frames left, so that its next transaction starts the log over. Left to the writer
// alone, the whole copy (writes all over the big file and its sync) would stall the commits behind it.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "service/store/SqliteDatabase.h"

namespace service {

class SqliteCheckpointer {
 public:
  // In frames of the log (one page each).
  struct Sizes {
    int copyFrom;     // the thread copies once the log has this many frames
    int restartFrom;  // the writer finishes the copy, and the log starts over, from this many frames...
    int restartLeft;  // ...when at most this many are left to copy, so that its share is short
    int hardBound;    // past this, the writer waits for the thread's copy and finishes it, however long
  };
  // The thread looks at the log every so often.
  SqliteCheckpointer(const std::string& path, Sizes sizes, std::chrono::milliseconds every);
  ~SqliteCheckpointer();
  SqliteCheckpointer(const SqliteCheckpointer&) = delete;
  SqliteCheckpointer& operator=(const SqliteCheckpointer&) = delete;

  // Watches the writer's commits (the frames now in the log) instead of SQLite's own checkpoints.
  void watch(sqlite3* writer);
  // The writer's part, between two commits: finishes the copy when little is left, or past the hard bound.
  void afterCommit(SqliteDatabase& writer);

 private:
  void loop();
  int framesLeft() const;
  // One passive checkpoint on db; notes how far it got. Call with m_copying held.
  void copy(SqliteDatabase& db);
  void syncDatabaseFile();
  static int committed(void* self, sqlite3* db, const char* name, int frames);

  std::unique_ptr<SqliteDatabase> m_db;
  const Sizes m_sizes;
  const std::chrono::milliseconds m_every;
  std::atomic<int> m_frames{0};  // in the log after the last commit
  std::atomic<int> m_copied{0};  // of those, copied into the database file by the last checkpoint
  std::mutex m_copying;          // one checkpoint at a time: the writer's never meets SQLite's busy answer
  std::mutex m_mutex;
  std::condition_variable m_wake;
  bool m_stopping = false;
  std::thread m_thread;  // last, so it starts after everything it uses exists
};

}  // namespace service
