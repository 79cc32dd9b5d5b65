#pragma once
// A small playfield the way the game lays it out: the camera at (0, 0, -10) looking along +z
// with a 60 degree view, and "stellaRoot" at the origin with scale 0.01.
#include <memory>
#include <string>

#include "platform/Camera.h"
#include "platform/Engine.h"
#include "platform/Ui.h"
#include "platform/sdl/Window.h"

namespace drawtest {

struct Playfield {
  platform::Engine engine;
  platform::GameObject* camera = nullptr;
  platform::GameObject* stellaRoot = nullptr;
  platform::GameObject* canvas = nullptr;

  Playfield();
  platform::GameObject& planet(platform::Vec2 local, float size, platform::Color color, platform::Color glow);
  platform::GameObject& text(const std::string& utf8, platform::Vec2 canvasAt, float fontSize);
  // The pixel where the camera projects a world point into a view's viewport.
  platform::Vec2 projected(const platform::Viewport& view, platform::Vec3 world) const;
};

// How far a colour is from another, channel by channel at most.
float distance(platform::Color a, platform::Color b);

}  // namespace drawtest
