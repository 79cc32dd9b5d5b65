#pragma once
// Fixes the game's frame rate at 60 when it starts: the ball's flight is stepped per frame.
#include "platform/Scene.h"

class Set60Fps : public platform::Component {
 public:
  static constexpr int FrameRate = 60;
  void start() override;
};
