#pragma once
// Small conversions between the engine's vector types.
#include "platform/Math.h"

class Extensions {
 public:
  static platform::Vec2 ToXY(platform::Vec3 pos);
};
