/*
 * Picks the scene's main camera and maps world points to view coordinates by perspective division.
 */
#include "platform/Camera.h"

#include "platform/core/PortableMath.h"

namespace platform {

Camera* Camera::main(const Scene& scene) {
  for (const auto& o : scene.objects()) {
    if (!o->activeInHierarchy()) continue;
    if (auto* c = o->getComponent<Camera>(); c && c->isMain && c->enabled()) return c;
  }
  return nullptr;
}

float Camera::halfHeightAt(float depth) const {
  // Half the angle, in radians: 60 degrees gives tan(30 degrees), about 0.577, so 5.77 units at
  // depth 10.
  return portable::tan(fieldOfView * 0.5f * 0.017453292f) * depth;
}

Vec3 Camera::project(Vec3 world) const {
  const Vec3 p = gameObject().worldPosition();
  const Vec3 d = world - p;  // the camera looks along +z with +y up
  const float depth = d.z;
  // Returning here keeps the divisions below away from a zero half-height.
  if (depth <= 0) return {0, 0, depth};
  const float h = halfHeightAt(depth);
  return {d.x / (h * aspect), d.y / h, depth};
}

}  // namespace platform
