#pragma once
// A collectable that circles its planet at a constant angular speed for as long as the planet
// exists, whether or not a run is being played.
#include "platform/Scene.h"

class circleDiamond : public platform::Component {
 public:
  void start() override;
  void update() override;
  void SetTarget(platform::GameObject& go);

  // Its planet went back to the pool: the diamond leaves the picture and the play with it. It keeps
  // its orbit unseen until the pool takes it back, at the ball's touch or the next reset, the moment
  // the course has always given such a diamond back: so the pool hands out the same objects in the
  // same order, and every random draw of a run stays where it was.
  void Retire();
  // Handed out again: seen and collectable.
  void ReturnToPlay();
  bool inPlay() const { return !m_retired; }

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
  bool m_retired = false;
};
