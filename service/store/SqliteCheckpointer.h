#pragma once
// Copies committed pages from the write-ahead log back into the database file on its own thread and
// connection, once the log has grown past a threshold. Left to the writer, this work (writes all over the
// big file and its sync) would stall the commits behind it; done rarely, pages written many times are
// copied once and in file order.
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
  // Copies once the log has thresholdFrames, looked at every so often; boundFrames is where the writer takes over.
  SqliteCheckpointer(const std::string& path, int thresholdFrames, int boundFrames, std::chrono::milliseconds every);
  ~SqliteCheckpointer();
  SqliteCheckpointer(const SqliteCheckpointer&) = delete;
  SqliteCheckpointer& operator=(const SqliteCheckpointer&) = delete;

  // Watches the writer's commits (the frames now in the log) instead of SQLite's own checkpoints.
  void watch(sqlite3* writer);
  // The log has grown past the bound: the writer should copy what is left between two commits, so that
  // its next commit can start the log over (and journal_size_limit cut the file back).
  bool logPastBound() const { return m_frames >= m_bound; }
  // The writer's catch-up: copies what this thread has not yet copied, while no write is in progress.
  static void catchUp(SqliteDatabase& writer);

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
