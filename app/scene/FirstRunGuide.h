#pragma once
// Guidance for a newcomer's first runs ever (the count of runs begun is kept in the prefs, "RUNS"):
// while the ball circles, a short hint on screen and a faint dotted line along the direction the
// ball would fly off if released now. Drawn only: it reads the ball and changes nothing of play,
// makes no random draw and raises no event, so runs and replays are the same with or without it.
#include <array>

#include "platform/Scene.h"
#include "platform/Ui.h"

class circleBall;

class FirstRunGuide : public platform::Component {
 public:
  static constexpr int kGuidedRuns = 3;
  static constexpr int kDots = 9;
  static constexpr float kDotSpacing = 34;  // playfield units

  // Set by the scene: the ball, and the hint's object on the canvas.
  platform::GameObject* player = nullptr;
  platform::GameObject* hint = nullptr;

  void start() override;
  void update() override;

 private:
  std::array<platform::GameObject*, kDots> m_dots{};
  const circleBall* m_ball = nullptr;
};
