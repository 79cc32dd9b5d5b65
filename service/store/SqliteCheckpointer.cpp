#include "service/store/SqliteCheckpointer.h"

#include "platform/core/Log.h"
#include "service/store/SqliteError.h"

namespace service {

SqliteCheckpointer::SqliteCheckpointer(const std::string& path, int thresholdFrames, int boundFrames,
                                       std::chrono::milliseconds every)
    : m_db(std::make_unique<SqliteDatabase>(path, false)),
      m_threshold(thresholdFrames),
      m_bound(boundFrames),
      m_every(every),
      m_thread([this] { loop(); }) {}

void SqliteCheckpointer::watch(sqlite3* writer) { sqlite3_wal_hook(writer, &SqliteCheckpointer::committed, this); }

int SqliteCheckpointer::committed(void* self, sqlite3*, const char*, int frames) {
  static_cast<SqliteCheckpointer*>(self)->m_frames = frames;
  return SQLITE_OK;
}

void SqliteCheckpointer::catchUp(SqliteDatabase& writer) {
  try {
    // PASSIVE again: it waits for no reader. With the writer here, nothing is added to the log meanwhile,
    // so it can finish; the frames left are the few since this thread's last round.
    writer.exec("PRAGMA wal_checkpoint(PASSIVE)");
  } catch (const SqliteError& e) {
    platform::Log::warning(std::string("store: checkpoint failed: ") + e.what());
  }
}

SqliteCheckpointer::~SqliteCheckpointer() {
  {
    const std::lock_guard lock(m_mutex);
    m_stopping = true;
  }
  m_wake.notify_all();
  m_thread.join();
}

void SqliteCheckpointer::loop() {
  std::unique_lock lock(m_mutex);
  while (!m_wake.wait_for(lock, m_every, [this] { return m_stopping; })) {
    if (m_frames < m_threshold) continue;
    lock.unlock();
    try {
      // PASSIVE never waits for the writer or the readers; what it cannot copy now waits for the next round.
      m_db->exec("PRAGMA wal_checkpoint(PASSIVE)");
    } catch (const SqliteError& e) {
      platform::Log::warning(std::string("store: checkpoint failed: ") + e.what());
    }
    lock.lock();
  }
}

}  // namespace service
