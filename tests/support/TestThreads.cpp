/*
 * Each worker stores what it threw and counts itself finished under m_mutex. joinAll() waits for
 * that count to reach the number of threads, reports the stored texts as test failures on the
 * calling thread, and then joins.
 */
#include "TestThreads.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <exception>

namespace testsupport {

TestThreads::~TestThreads() { joinAll(); }

void TestThreads::spawn(std::function<void()> work) {
  // m_threads grows without the lock, so spawn() and joinAll() belong on the same thread.
  m_threads.emplace_back([this, work = std::move(work)] {
    std::string thrown;
    try {
      work();
    } catch (const std::exception& e) {
      thrown = e.what();
    } catch (...) {
      thrown = "an exception that is not a std::exception";
    }
    const std::lock_guard lock(m_mutex);
    if (!thrown.empty()) m_thrown.push_back(std::move(thrown));
    ++m_finished;
    m_changed.notify_all();
  });
}

void TestThreads::joinAll(std::chrono::milliseconds guard) {
  std::unique_lock lock(m_mutex);
  if (!m_changed.wait_for(lock, guard, [this] { return m_finished == m_threads.size(); })) {
    ADD_FAILURE() << (m_threads.size() - m_finished) << " worker thread(s) still running after " << guard.count()
                  << " ms";
    std::fprintf(stderr, "test worker threads did not end; stopping the test process\n");
    // _Exit flushes no streams, so the messages have to be flushed first.
    std::fflush(nullptr);
    std::_Exit(1);
  }
  for (const std::string& what : m_thrown) ADD_FAILURE() << "a worker thread threw: " << what;
  m_thrown.clear();
  lock.unlock();
  for (std::thread& t : m_threads) t.join();  // each has finished its work: these return at once
  m_threads.clear();
  m_finished = 0;
}

void runConcurrently(std::size_t count, const std::function<void(std::size_t)>& work) {
  TestThreads threads;
  // The reference to work stays valid because joinAll() runs before this function returns; i is
  // copied because the loop changes it.
  for (std::size_t i = 0; i < count; ++i) threads.spawn([&work, i] { work(i); });
  threads.joinAll();
}

}  // namespace testsupport
