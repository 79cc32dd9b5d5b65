#pragma once
// The run's small effects, drawn in the playfield's frame and touching nothing of play: a fading
// trail behind the flying ball, a pulse around the planet it lands on, and a "+1" with a burst of
// sparks where it picks up a diamond. They watch the ball and the diamond count each tick; no
// random draw and no event, so a replay is the same with or without them.
#include <array>

#include "platform/Math.h"
#include "platform/Scene.h"
#include "platform/Ui.h"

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

  struct Sample {
    platform::Vec3 at;
    bool flying = false;
  };
  std::array<Sample, kTrailLength> m_history{};
  int m_head = 0;
  std::array<platform::GameObject*, kTrailLength> m_dots{};

  platform::GameObject* m_pulse = nullptr;
  platform::ObjectRef m_pulsePlanet;
  platform::ObjectRef m_lastTarget;
  float m_pulseSize = 0;
  int m_pulseAge = kPulseTicks;

  platform::GameObject* m_plusOne = nullptr;
  std::array<platform::GameObject*, kSparks> m_sparks{};
  platform::Vec3 m_pickupAt;
  int m_pickupAge = kPickupTicks;
  int m_lastCount = -1;
};
