#pragma once
// The scheduler of routines: resumes each routine when its wait is over, and kills the routines of
// a component that goes away.
#include <cstdint>
#include <vector>

#include "platform/Routine.h"

namespace platform {

class Component;

class Routines {
 public:
  Routines() { m_entries.reserve(64); }
  ~Routines();
  Routines(const Routines&) = delete;
  Routines& operator=(const Routines&) = delete;

  // Runs the first step at once; keeps the routine if it is still waiting afterwards.
  void start(Component& owner, Routine routine);
  void killOwnedBy(const Component& owner);

  // Resumes routines whose seconds or pollable wait is over.
  void resumeDue(std::uint64_t tick);
  // Resumes routines that waited for this tick's end of frame.
  void resumeEndOfFrame();

  std::size_t running() const;
  std::uint64_t endOfFramePass() const { return m_endOfFramePass; }

 private:
  struct Entry {
    Routine::Handle handle;
    const Component* owner;
  };
  void resume(std::size_t index);
  void compact();

  std::vector<Entry> m_entries;
  std::uint64_t m_endOfFramePass = 1;
  bool m_needsCompaction = false;
};

}  // namespace platform
