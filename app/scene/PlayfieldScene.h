#pragma once
// The playfield part of the scene: the planet and diamond templates and their pools, the
// playfield root, the ball, the main camera with its two components, the cycling background and
// the sound clips, with the values the scene sets.
#include <vector>

#include "platform/Engine.h"
#include "platform/Math.h"

struct PlayfieldObjects {
  platform::GameObject* stellaRoot;
  platform::GameObject* player;
  platform::GameObject* camera;
  // What is only drawn: the cycling background and the play effects. Nothing of the run reads them,
  // so a replay that draws nothing switches them off.
  std::vector<platform::GameObject*> decorations;
};

// The values the scene gives the ball. The code defaults (gravity (0, -3) per frame squared,
// release at 12.566 units per frame) cannot climb gaps of 180 to 280 units; these can.
struct BallTuning {
  float adjust = 2.0f;                     // release at 4 * 3.1415 * 2 = 25.13 units per frame
  platform::Vec2 gravity{0, -0.8f};        // peak rise about 395 units, reached in 31 frames
  float colliderRadius = 20;               // playfield units; the orbit is 20 outside the planet
};

PlayfieldObjects buildPlayfield(platform::Engine& engine);
const BallTuning& ballTuning();

// The layer that holds the diamonds.
int diamondLayer();
