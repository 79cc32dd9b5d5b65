#pragma once
// The player's ball. While it has a planet it circles it, edge to edge, and remembers the way it is
// moving; without one it flies under a constant gravity, stepped once per frame. A tap releases a
// circling ball along its direction of travel. Contacts collect diamonds and capture the ball on a
// planet; a flying ball past the left, right or bottom edge of the view is lost.
#include <memory>

#include "platform/Math.h"
#include "platform/Routine.h"
#include "platform/Scene.h"
#include "platform/Sound.h"

namespace platform {
class CircleCollider;
}

class circleBall : public platform::Component {
 public:
  std::shared_ptr<platform::AudioClip> jumpClip;
  std::shared_ptr<platform::AudioClip> landClip;
  std::shared_ptr<platform::AudioClip> diamondClip;
  float speed = 3;
  platform::Vec2 velocity;
  float w = 0;
  platform::Vec2 gravity{0, -3};
  float adjust = 1;
  const float PI = 3.1415f;

  void start() override;
  void update() override;
  void onTriggerBegan(platform::CircleCollider& other) override;

  float PointToAngle(platform::Vec2 p1, platform::Vec2 p2) const;
  float Angle180To360(float angle) const;
  float GetSnapDirection(platform::Vec2 p1, platform::Vec2 p2) const;
  // The snapping of GetSnapDirection for an angle a in [0, 360): the nearest multiple of 45.
  static float SnapDegrees(float a);

  // The orbit state, read by the autoplay to predict the ball.
  platform::GameObject* target() const { return m_target.get(); }
  float orbitRadius() const { return radius; }
  platform::Vec2 lastPos() const { return m_lastPos; }

 private:
  void Init();
  void SetTarget(platform::GameObject& target) { m_target = target.ref(); }
  void CheckIsDie();
  platform::Routine DisableColliderForAWhile();

  platform::ObjectRef m_target;
  float x = 0;
  float y = 0;
  float radius = 0;
  platform::CircleCollider* m_collider2D = nullptr;
  platform::Vec2 m_lastPos;
  platform::Vec2 towardsPos;
  platform::AudioSource* audioSource = nullptr;
};
