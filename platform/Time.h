#pragma once
// Game time: the loop runs fixed ticks of 1 / target frame rate seconds; "frame time" is one tick.
#include <cstdint>

namespace platform {

class Time {
 public:
  static float deltaTime();
  static double time();               // game time at this tick
  static double timeSinceLevelLoad(); // since the scene finished loading
  static std::uint64_t tick();
  static int targetFrameRate();
  static void setTargetFrameRate(int fps);
};

}  // namespace platform
