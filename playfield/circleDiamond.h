#pragma once
// A collectable that circles its planet at a constant angular speed for as long as the planet
// exists, whether or not a run is being played.
#include "platform/Scene.h"

class circleDiamond : public platform::Component {
 public:
  void start() override;
  void update() override;
  void SetTarget(platform::GameObject& go);

  // Read by tests and tools.
  float angle() const { return w; }
  float angularSpeed() const { return speed; }
  float orbitRadius() const { return radius; }
  platform::GameObject* target() const { return m_target.get(); }

 private:
  float w = 0;
  float speed = 3;
  float radius = 0;
  float x = 0;
  float y = 0;
  platform::ObjectRef m_target;
};
