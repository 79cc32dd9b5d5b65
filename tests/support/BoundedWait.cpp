/*
 * Polls a condition on the calling thread, and checks it once more after the deadline before it
 * reports failure.
 */
#include "BoundedWait.h"

#include <thread>

namespace testsupport {

bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds guard, std::chrono::milliseconds poll) {
  const auto deadline = std::chrono::steady_clock::now() + guard;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return done();
    std::this_thread::sleep_for(poll);
  }
  return true;
}

}  // namespace testsupport
