#pragma once
// The preference store's writer: a thread of its own that writes the latest state of the file
// atomically, so a change made in play (a diamond picked up) is on disk within moments without the
// tick waiting for two fsyncs. A burst of changes is written as its latest state; a write made on
// the calling thread (writeNow) is never overwritten by an older state still queued.
//
// While changes keep coming, the writer looks for a new state every kLookEvery instead of being
// woken for each: waking it is a system call in the tick that hands the state over, and on a
// machine with few cores the woken writer would take that tick's core. After kDozeAfter without a
// change it sleeps until the next one wakes it.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace platform {

class PrefsWriter {
 public:
  static constexpr std::chrono::milliseconds kLookEvery{100};
  static constexpr std::chrono::seconds kDozeAfter{5};

  explicit PrefsWriter(std::string path);
  // Writes the state still queued, then stops: an orderly quit loses nothing.
  ~PrefsWriter();
  PrefsWriter(const PrefsWriter&) = delete;
  PrefsWriter& operator=(const PrefsWriter&) = delete;

  // Queues contents to be written at once and returns; contents is left holding a spare buffer.
  void post(std::string& contents);
  // Writes contents on the calling thread and returns whether it is on disk.
  bool writeNow(const std::string& contents);
  // Whether the last state handed over (posted or written now) is on disk.
  bool allWritten() const;
  // Waits at most timeout for the writes under way and queued to end; true when all are on disk.
  bool waitForWrites(std::chrono::milliseconds timeout) const;

 private:
  void run();
  // Writes contents as the given generation unless a newer one is on disk already.
  bool write(const std::string& contents, std::uint64_t generation);

  const std::string m_path;
  const std::string m_dir;
  const std::string m_temp;

  mutable std::mutex m_mutex;
  mutable std::condition_variable m_changed;
  std::string m_pending;
  std::uint64_t m_pendingGeneration = 0;  // 0: nothing queued
  std::uint64_t m_handedOver = 0;         // the newest generation given to post or writeNow
  std::uint64_t m_settled = 0;            // the newest generation whose write ended, well or not
  std::uint64_t m_written = 0;            // the newest generation on disk
  bool m_stop = false;
  bool m_dozing = false;  // waiting without a time limit: a new state must wake it

  // One write at a time: the temporary file's name is shared.
  std::mutex m_writeMutex;
  std::thread m_thread;
};

}  // namespace platform
