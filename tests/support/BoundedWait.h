#pragma once
// Waiting in a test for something another thread or process makes happen: polled under a generous
// guard. The guard is not a timing check (what is awaited takes seconds at most, even on a loaded
// machine); it turns a hang into a failed assertion with a message.
#include <chrono>
#include <functional>

namespace testsupport {

inline constexpr std::chrono::seconds kWaitGuard{180};

// True as soon as `done` holds; false if the guard ran out first.
bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds guard = kWaitGuard,
               std::chrono::milliseconds poll = std::chrono::milliseconds(5));

}  // namespace testsupport
