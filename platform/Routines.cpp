#include "platform/Routines.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/Engine.h"
#include "platform/core/Log.h"

namespace platform {

void Routine::promise_type::unhandled_exception() noexcept {
  // A failing routine ends; the failure goes to the log, as every raised error does.
  try {
    throw;
  } catch (const std::exception& e) {
    Log::warning(std::string("routine failed: ") + e.what());
  } catch (...) {
    Log::warning("routine failed");
  }
}

void WaitForEndOfFrame::await_suspend(Routine::Handle h) const noexcept {
  h.promise().wait = {WaitKind::EndOfFrame, 0, nullptr, h.promise().engine->routines().endOfFramePass()};
}

std::uint64_t WaitForSeconds::ticksFor(float seconds, int frameRate) {
  // Counted in ticks of the frame rate, so a wait is exact in game time and never early; the small
  // tolerance keeps 0.1 s at 60 Hz at 6 ticks despite rounding.
  const double ticks = std::ceil(static_cast<double>(seconds) * frameRate - 1e-6);
  return static_cast<std::uint64_t>(std::max(1.0, ticks));
}

void WaitForSeconds::await_suspend(Routine::Handle h) const noexcept {
  const Engine& e = *h.promise().engine;
  h.promise().wait = {WaitKind::Ticks, e.gameTickCount() + ticksFor(seconds, e.targetFrameRate()), nullptr, 0};
}

Routines::~Routines() {
  for (auto& e : m_entries)
    if (e.handle) e.handle.destroy();
}

void Routines::start(Component& owner, Routine routine) {
  Routine::Handle h = routine.release();
  if (!h) return;
  h.promise().engine = &owner.engine();
  m_entries.push_back({h, &owner});
  resume(m_entries.size() - 1);
}

void Routines::resume(std::size_t index) {
  Routine::Handle h = m_entries[index].handle;
  h.promise().wait.kind = WaitKind::None;
  h.resume();
  // The entry may have moved (a routine started inside grew the vector) or been killed.
  for (auto& e : m_entries)
    if (e.handle == h) {
      if (h.done()) {
        h.destroy();
        e.handle = {};
        m_needsCompaction = true;
      }
      break;
    }
}

void Routines::killOwnedBy(const Component& owner) {
  for (auto& e : m_entries)
    if (e.owner == &owner && e.handle) {
      // A routine killed while it runs (its owner destroyed from inside it) is destroyed later.
      e.owner = nullptr;
      if (e.handle.promise().wait.kind != WaitKind::None || e.handle.done()) {
        e.handle.destroy();
        e.handle = {};
      } else {
        e.handle.promise().wait.kind = WaitKind::None;
      }
      m_needsCompaction = true;
    }
}

void Routines::resumeDue(std::uint64_t tick) {
  const std::size_t count = m_entries.size();
  for (std::size_t i = 0; i < count && i < m_entries.size(); ++i) {
    const Entry& e = m_entries[i];
    if (!e.handle || !e.owner) continue;
    const WaitState& w = e.handle.promise().wait;
    const bool due = (w.kind == WaitKind::Ticks && tick >= w.untilTick) ||
                     (w.kind == WaitKind::Pollable && w.pollable->isDone());
    if (due) resume(i);
  }
  compact();
}

void Routines::resumeEndOfFrame() {
  const std::uint64_t pass = m_endOfFramePass++;
  const std::size_t count = m_entries.size();
  for (std::size_t i = 0; i < count && i < m_entries.size(); ++i) {
    const Entry& e = m_entries[i];
    if (!e.handle || !e.owner) continue;
    const WaitState& w = e.handle.promise().wait;
    if (w.kind == WaitKind::EndOfFrame && w.queuedAtPass <= pass) resume(i);
  }
  compact();
}

void Routines::compact() {
  if (!m_needsCompaction) return;
  m_needsCompaction = false;
  // Routines killed while they ran have suspended or finished since, so they can go now.
  std::erase_if(m_entries, [](Entry& e) {
    if (e.handle && !e.owner) {
      e.handle.destroy();
      e.handle = {};
    }
    return !e.handle;
  });
}

std::size_t Routines::running() const {
  return static_cast<std::size_t>(std::count_if(m_entries.begin(), m_entries.end(), [](const Entry& e) {
    return e.handle && e.owner;
  }));
}

}  // namespace platform
