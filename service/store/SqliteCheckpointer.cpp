#include "service/store/SqliteCheckpointer.h"

#include "platform/core/Log.h"

namespace service {

SqliteCheckpointer::SqliteCheckpointer(const std::string& path, Sizes sizes, std::chrono::milliseconds every)
    : m_db(std::make_unique<SqliteDatabase>(path, false)),
      m_sizes(sizes),
      m_every(every),
      m_thread([this] { loop(); }) {}

SqliteCheckpointer::~SqliteCheckpointer() {
  {
    const std::lock_guard lock(m_mutex);
    m_stopping = true;
  }
  m_wake.notify_all();
  m_thread.join();
}

void SqliteCheckpointer::watch(sqlite3* writer) { sqlite3_wal_hook(writer, &SqliteCheckpointer::committed, this); }

int SqliteCheckpointer::committed(void* self, sqlite3*, const char*, int frames) {
  auto& checkpointer = *static_cast<SqliteCheckpointer*>(self);
  // Fewer frames than before: the log has started over, and nothing of the new one is copied yet.
  if (frames < checkpointer.m_frames) checkpointer.m_copied = 0;
  checkpointer.m_frames = frames;
  return SQLITE_OK;
}

int SqliteCheckpointer::framesLeft() const {
  const int frames = m_frames;
  const int copied = m_copied;
  return copied <= frames ? frames - copied : frames;
}

void SqliteCheckpointer::copy(SqliteDatabase& db) {
  int logFrames = 0;
  int copiedFrames = 0;
  // PASSIVE never waits for the writer or the readers: it copies what no reader still needs from the log.
  const int rc = sqlite3_wal_checkpoint_v2(db.handle(), nullptr, SQLITE_CHECKPOINT_PASSIVE, &logFrames, &copiedFrames);
  if (rc != SQLITE_OK && rc != SQLITE_BUSY) {
    platform::Log::warning(std::string("store: checkpoint failed: ") + sqlite3_errmsg(db.handle()));
    return;
  }
  // (Of a log that has started over since, the count is too high, and framesLeft() then takes it for none.)
  if (copiedFrames >= 0) m_copied = copiedFrames;
}

void SqliteCheckpointer::syncDatabaseFile() {
  // SQLite syncs the database file only at the end of a copy that reaches the end of the log, which is
  // the writer's: the pages of every copy before it would be written out then, while commits wait. So
  // each copy here is synced here, and the writer's sync has only its own few pages to write.
  sqlite3_file* file = nullptr;
  if (sqlite3_file_control(m_db->handle(), "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file ||
      !file->pMethods)
    return;
  if (const int rc = file->pMethods->xSync(file, SQLITE_SYNC_NORMAL); rc != SQLITE_OK)
    platform::Log::warning(std::string("store: cannot sync the database file: ") + sqlite3_errstr(rc));
}

void SqliteCheckpointer::afterCommit(SqliteDatabase& writer) {
  const int frames = m_frames;
  if (frames >= m_sizes.hardBound) {
    const std::lock_guard copying(m_copying);
    copy(writer);
    return;
  }
  if (frames < m_sizes.restartFrom || framesLeft() > m_sizes.restartLeft) return;
  // The thread is in the middle of a copy: the next commit looks again, rather than this one waiting.
  const std::unique_lock copying(m_copying, std::try_to_lock);
  if (copying) copy(writer);
}

void SqliteCheckpointer::loop() {
  std::unique_lock lock(m_mutex);
  while (!m_wake.wait_for(lock, m_every, [this] { return m_stopping; })) {
    // A copy for every so many new frames; near the restart, round after round until the writer's share
    // is left, as long as the rounds get anywhere (a reader on an old snapshot holds frames back).
    const auto worthACopy = [this] {
      const int left = framesLeft();
      return left >= m_sizes.copyFrom || (m_frames >= m_sizes.restartFrom && left > m_sizes.restartLeft);
    };
    int before = -1;
    while (!m_stopping && m_copied != before && worthACopy()) {
      before = m_copied;
      lock.unlock();
      {
        const std::lock_guard copying(m_copying);
        copy(*m_db);
      }
      syncDatabaseFile();
      lock.lock();
    }
  }
}

}  // namespace service
