#pragma once
// The run's small effects, drawn in the playfield's frame and touching nothing of play: a fading
// trail behind the flying ball, a pulse around the planet it lands on, and a "+1" with a burst of
// sparks where it picks up a diamond. They watch the ball and the diamond count each tick; no
// random draw and no event, so a replay is the same with or without them.
#include <array>

#include "platform/Math.h"
#include "platform/Scene.h"
#include "platform/Ui.h"

class circleBall;

class PlayEffects : public platform::Component {
 public:
  // The ball to follow; set by the scene.
  platform::GameObject* player = nullptr;

  void start() override;
  void update() override;

  static constexpr int kTrailLength = 12;
  static constexpr int kSparks = 4;
  static constexpr int kPulseTicks = 24;
  static constexpr int kPickupTicks = 40;

 private:
  void StepTrail(bool flying);
  void StepPulse();
  void StepPickup();

  // An effect's object and the image that shows it, kept so that a tick looks nothing up.
  struct Piece {
    platform::GameObject* object = nullptr;
    platform::Image* image = nullptr;
  };
  struct Sample {
    platform::Vec3 at;
    bool flying = false;
  };
  const platform::GameObject* m_ballObject = nullptr;  // the player that m_ball was found on
  const circleBall* m_ball = nullptr;
  std::array<Sample, kTrailLength> m_history{};
  int m_head = 0;
  std::array<Piece, kTrailLength> m_dots{};

  platform::GameObject* m_pulse = nullptr;
  platform::Image* m_pulseImage = nullptr;
  platform::ObjectRef m_pulsePlanet;
  platform::ObjectRef m_lastTarget;
  float m_pulseSize = 0;
  int m_pulseAge = kPulseTicks;

  platform::GameObject* m_plusOne = nullptr;
  platform::Text* m_plusOneText = nullptr;
  std::array<Piece, kSparks> m_sparks{};
  platform::Vec3 m_pickupAt;
  int m_pickupAge = kPickupTicks;
  int m_lastCount = -1;
};
