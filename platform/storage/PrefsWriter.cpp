/*
 * Saves states on a background thread while letting a caller write directly, without an older
 * state replacing a newer one. Each state handed over takes the next number from m_handedOver, and
 * m_settled and m_written follow how far the writes have come. m_mutex guards the queue and these
 * counters and is free during disk work; m_writeMutex is held for a whole write and is taken
 * before m_mutex. m_changed both wakes the thread and tells waiters that a write has ended.
 */
#include "platform/storage/PrefsWriter.h"

#include <utility>

#include "platform/core/Log.h"
#include "platform/storage/Prefs.h"

namespace platform {

PrefsWriter::PrefsWriter(std::string path)
    : m_path(std::move(path)),
      m_dir(folderOf(m_path)),
      m_temp(temporaryNameFor(m_path)),
      m_thread([this] { run(); }) {}

PrefsWriter::~PrefsWriter() {
  {
    const std::lock_guard lock(m_mutex);
    m_stop = true;
  }
  m_changed.notify_all();
  m_thread.join();
}

void PrefsWriter::post(std::string& contents) {
  bool wake = false;
  {
    const std::lock_guard lock(m_mutex);
    // A state still queued is replaced, not written: only the latest matters.
    m_pending.swap(contents);
    m_pendingGeneration = ++m_handedOver;
    wake = m_dozing;
  }
  if (wake) m_changed.notify_all();
}

bool PrefsWriter::writeNow(const std::string& contents) {
  std::uint64_t generation = 0;
  {
    const std::lock_guard lock(m_mutex);
    generation = ++m_handedOver;
    m_pendingGeneration = 0;  // older than this write: dropped
  }
  m_changed.notify_all();
  return write(contents, generation);
}

bool PrefsWriter::allWritten() const {
  const std::lock_guard lock(m_mutex);
  return m_written == m_handedOver;
}

bool PrefsWriter::waitForWrites(std::chrono::milliseconds timeout) const {
  std::unique_lock lock(m_mutex);
  // Someone waits for the state queued: the writer need not wait for its next look.
  m_changed.notify_all();
  // Waits on m_settled, so a failed write ends the wait too; m_written then tells whether it
  // succeeded.
  m_changed.wait_for(lock, timeout, [this] { return m_settled == m_handedOver; });
  return m_written == m_handedOver;
}

bool PrefsWriter::write(const std::string& contents, std::uint64_t generation) {
  const std::lock_guard writing(m_writeMutex);
  {
    const std::lock_guard lock(m_mutex);
    // If the thread took generation 4 and writeNow finished 5 first, m_written is 5 here and 4 is
    // skipped.
    if (m_written >= generation) return true;  // a newer state is on disk already
  }
  std::string error;
  const bool ok = writeFileAtomically(m_path, m_dir, m_temp, contents, &error);
  if (!ok) Log::warning("preferences not saved: " + error);
  {
    const std::lock_guard lock(m_mutex);
    if (generation > m_settled) m_settled = generation;
    if (ok && generation > m_written) m_written = generation;
  }
  m_changed.notify_all();
  return ok;
}

void PrefsWriter::run() {
  // The buffer swapped with the queued state, kept between writes so a write allocates nothing.
  std::string contents;
  std::unique_lock lock(m_mutex);
  const auto wanted = [this] { return m_stop || m_pendingGeneration != 0; };
  auto lastChange = std::chrono::steady_clock::now();
  for (;;) {
    if (std::chrono::steady_clock::now() - lastChange >= kDozeAfter) {
      m_dozing = true;
      m_changed.wait(lock, wanted);
      m_dozing = false;
    } else {
      m_changed.wait_for(lock, kLookEvery, wanted);
    }
    // The queue is checked before m_stop, so a state queued at shutdown is written before the
    // thread ends.
    if (m_pendingGeneration == 0) {
      if (m_stop) return;  // stopping with nothing queued
      continue;
    }
    lastChange = std::chrono::steady_clock::now();
    const std::uint64_t generation = std::exchange(m_pendingGeneration, 0);
    contents.swap(m_pending);
    // write() locks m_mutex itself, and post() must not wait for the disk.
    lock.unlock();
    write(contents, generation);
    lock.lock();
  }
}

}  // namespace platform
