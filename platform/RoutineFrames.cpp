#include <array>
#include <cstdlib>
#include <new>
#include <vector>

#include "platform/Routine.h"

namespace platform {
namespace {

// Frames are kept in classes of 64 bytes up to 4 KiB; larger ones go to the heap every time.
constexpr std::size_t kGrain = 64;
constexpr std::size_t kClasses = 64;
// Enough for every routine the game runs at once; more are freed, so a burst does not stay held.
constexpr std::size_t kKeptPerClass = 32;

// Set once the thread's shelves are gone (a routine outliving them, destroyed at exit, goes
// straight back to the heap).
thread_local bool t_shelvesGone = false;

struct Shelves {
  std::array<std::vector<void*>, kClasses> free;
  ~Shelves() {
    t_shelvesGone = true;
    for (auto& shelf : free)
      for (void* frame : shelf) ::operator delete(frame);
  }
};

Shelves& shelves() {
  thread_local Shelves s;
  return s;
}

std::size_t classOf(std::size_t size) { return (size + kGrain - 1) / kGrain; }

}  // namespace

void* RoutineFrames::take(std::size_t size) {
  const std::size_t c = classOf(size);
  if (c >= kClasses || t_shelvesGone) return ::operator new(c * kGrain);
  auto& shelf = shelves().free[c];
  if (!shelf.empty()) {
    void* frame = shelf.back();
    shelf.pop_back();
    return frame;
  }
  shelf.reserve(kKeptPerClass);
  return ::operator new(c * kGrain);
}

void RoutineFrames::give(void* frame, std::size_t size) noexcept {
  const std::size_t c = classOf(size);
  if (c >= kClasses || t_shelvesGone) {
    ::operator delete(frame);
    return;
  }
  auto& shelf = shelves().free[c];
  if (shelf.size() < shelf.capacity() && shelf.size() < kKeptPerClass) {
    shelf.push_back(frame);
    return;
  }
  ::operator delete(frame);
}

}  // namespace platform
