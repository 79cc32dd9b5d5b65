#pragma once
// A built-in player for --autoplay. After every tick it looks at the ball; while the ball circles
// it predicts, with the ball's own single-precision arithmetic and the planets' running motions,
// the flight that a tap in each of the coming ticks would start, and taps (through the same input
// path as a person) in the middle of the first run of ticks whose flight lands on the next planet
// above without leaving the view. It also presses start and restart when they show.
#include <cstdint>
#include <memory>

#include "platform/Engine.h"

struct AutoplayStats {
  std::uint64_t taps = 0;      // taps queued
  std::uint64_t landings = 0;  // times the ball was seen to start circling during play
  std::uint64_t losses = 0;    // runs seen to stop
  std::uint64_t plans = 0;     // times the coming ticks were searched for a release
  std::uint64_t misses = 0;    // searches that found no release in their horizon
  // Over the first orbit of every search: how a tap in each tick would have ended. Counted only
  // with AutoplayOptions::tallyFirstOrbits.
  std::uint64_t releasesLanding = 0, releasesLost = 0, releasesElsewhere = 0, releasesUnfinished = 0;
};

struct AutoplayOptions {
  // Fly every search's first orbit to the end for the releases* tallies, also past its answer:
  // work that only a report on the player's aim wants, never its taps.
  bool tallyFirstOrbits = false;
};

// Installs the player on the engine; it lives as long as the engine does.
std::shared_ptr<const AutoplayStats> enableAutoplay(platform::Engine& engine, AutoplayOptions options = {});
