#pragma once
// The perspective camera that projects the playfield plane.
#include "platform/Scene.h"

namespace platform {

class Camera : public Component {
 public:
  float fieldOfView = 60.0f;  // vertical, degrees
  float aspect = 9.0f / 16.0f;  // width / height
  bool isMain = true;

  static Camera* main(const Scene& scene);

  // Projects a world point to normalised view coordinates: x, y in [-1, 1] inside the view (y up),
  // and the depth in front of the camera. Depth <= 0 means behind the camera.
  Vec3 project(Vec3 world) const;
  // World units per view half-height at a depth.
  float halfHeightAt(float depth) const;
};

}  // namespace platform
