#pragma once
// Routines: C++20 coroutines started on a component. A routine suspends with one of three waits:
// until the end of the frame, for seconds of game time, or until something (an HTTP request, a
// fake one in tests) reports that it is done.
#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <utility>

namespace platform {

class Engine;

// Anything a routine can wait on until it completes.
class Pollable {
 public:
  virtual ~Pollable() = default;
  virtual bool isDone() const = 0;
};

// Keeps the memory of finished routines' frames for the next routines of the same size, so that
// starting a routine in play (a tap, a landing, a reply) costs no heap allocation once the game
// has run for a while. Per thread; what it keeps is freed when the thread ends.
class RoutineFrames {
 public:
  static void* take(std::size_t size);
  static void give(void* frame, std::size_t size) noexcept;
};

enum class WaitKind { None, EndOfFrame, Ticks, Pollable };

struct WaitState {
  WaitKind kind = WaitKind::None;
  std::uint64_t untilTick = 0;        // Ticks: resume once the tick count reaches it
  const Pollable* pollable = nullptr;  // Pollable: resume once it is done
  std::uint64_t queuedAtPass = 0;      // EndOfFrame: the end-of-frame pass it waits for
};

class Routine {
 public:
  struct promise_type {
    WaitState wait;
    Engine* engine = nullptr;  // of the component the routine was started on; its waits count its ticks
    Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() noexcept {}
    void unhandled_exception() noexcept;
    static void* operator new(std::size_t size) { return RoutineFrames::take(size); }
    static void operator delete(void* frame, std::size_t size) noexcept { RoutineFrames::give(frame, size); }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : m_handle(h) {}
  Routine(Routine&& o) noexcept : m_handle(std::exchange(o.m_handle, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      if (m_handle) m_handle.destroy();
      m_handle = std::exchange(o.m_handle, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() {
    if (m_handle) m_handle.destroy();
  }

  // Hands the coroutine over to the scheduler.
  Handle release() { return std::exchange(m_handle, {}); }
  bool valid() const { return static_cast<bool>(m_handle); }

 private:
  Handle m_handle;
};

// co_await WaitForEndOfFrame{}: resumes after this tick's draw.
struct WaitForEndOfFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept;
  void await_resume() const noexcept {}
};

// co_await WaitForSeconds{0.1f}: resumes at the first tick at which that much game time has passed.
struct WaitForSeconds {
  float seconds;
  // The wait in ticks at a frame rate: never early, and at least one tick.
  static std::uint64_t ticksFor(float seconds, int frameRate);
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept;
  void await_resume() const noexcept {}
};

// co_await WaitUntilDone{request}: resumes in the tick in which the request reports done.
struct WaitUntilDone {
  const Pollable& pollable;
  bool await_ready() const noexcept { return pollable.isDone(); }
  void await_suspend(Routine::Handle h) const noexcept {
    h.promise().wait = {WaitKind::Pollable, 0, &pollable, 0};
  }
  void await_resume() const noexcept {}
};

}  // namespace platform
