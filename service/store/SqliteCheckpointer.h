#pragma once
// Copies committed pages from the write-ahead log back into the database file on its own thread and
// connection, once the log has grown past a threshold. Left to the writer, this work (writes all over the
// big file and its sync) would stall the commits behind it. The copies are passive: they wait for no
// reader and no writer. Under a steady stream of commits they never quite catch up, so the log cannot
// start over by itself; past a hard bound this thread's copy waits for the writer to finish its commit,
// holds the next one back while it copies the little that is left, and lets the log start over.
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
  // Copies once the log has thresholdFrames, looked at every so often; past boundFrames the copy blocks
  // the writer for its rest.
  SqliteCheckpointer(const std::string& path, int thresholdFrames, int boundFrames, std::chrono::milliseconds every);
  ~SqliteCheckpointer();
  SqliteCheckpointer(const SqliteCheckpointer&) = delete;
  SqliteCheckpointer& operator=(const SqliteCheckpointer&) = delete;

  // Watches the writer's commits (the frames now in the log) instead of SQLite's own checkpoints.
  void watch(sqlite3* writer);

 private:
  void loop();
  static int committed(void* self, sqlite3* db, const char* name, int frames);

  std::unique_ptr<SqliteDatabase> m_db;
  const int m_threshold;
  const int m_bound;
  const std::chrono::milliseconds m_every;
  std::atomic<int> m_frames{0};
  std::mutex m_mutex;
  std::condition_variable m_wake;
  bool m_stopping = false;
  std::thread m_thread;  // last, so it starts after everything it uses exists
};

}  // namespace service
