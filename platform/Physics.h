#pragma once
// Circle colliders as triggers. A pair reports "began" in the tick in which it starts overlapping
// while both colliders are on and their objects active; a collider switched off and on again inside
// another reports a new beginning.
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/Scene.h"

namespace platform {

class Physics;

class CircleCollider : public Component {
 public:
  explicit CircleCollider(float r = 0.5f);
  ~CircleCollider() override;

  float radius;  // in the object's local units; the world radius follows the object's scale

  float worldRadius() const;
  // Order of creation; contacts are reported in this order so that runs repeat exactly.
  const std::uint64_t serial;
  void onEnabledChanged() override;
  void attached() override;

 private:
  Physics* m_physics = nullptr;  // the engine's, once attached
};

class Physics {
 public:
  Physics();
  void add(CircleCollider& c);
  void remove(CircleCollider& c);
  // Finds the pairs that began touching since the last step and reports them to both objects.
  void reportContacts();

 private:
  using Pair = std::pair<CircleCollider*, CircleCollider*>;
  void forget(const CircleCollider& c);
  struct Body {
    CircleCollider* collider;
    float x, y, r;
    float low;  // y - r, the key of the sweep
  };
  // In the sweep's order of the last step (those not eligible then after the rest), so that
  // sorting the bodies again is a short insertion sort: they move little from one step to the next.
  std::vector<CircleCollider*> m_colliders;
  std::vector<CircleCollider*> m_resting;  // the colliders not eligible in this step
  std::vector<Body> m_bodies;  // the eligible colliders of this step, placed once
  std::vector<Pair> m_touching;  // sorted, from the last step
  std::vector<Pair> m_now;
  std::vector<Pair> m_began;
};

}  // namespace platform
