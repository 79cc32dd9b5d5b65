#pragma once
// Works out every frame the rectangle the main camera sees at two distances in front of it, and
// publishes the left, right and bottom edges of the farther one: the ball is lost past them.
#include <array>

#include "platform/Math.h"
#include "platform/Scene.h"

namespace platform {
class Camera;
}

class CameraView : public platform::Component {
 public:
  static CameraView* Instance;

  float upperDistance = 8.5f;
  float lowerDistance = 12;

  void awake() override;
  void start() override;
  void update() override;
  ~CameraView() override;

  void FindLowerCorners();
  float Left() const { return lowerCorners[0].x; }
  float Right() const { return lowerCorners[1].x; }
  float Bottom() const { return lowerCorners[2].y; }

  // Upper left, upper right, lower left, lower right of the rectangle seen at distance.
  using Corners = std::array<platform::Vec3, 4>;
  Corners GetCorners(float distance) const;

 private:
  void FindUpperCorners();
  static void DrawRectangle(const Corners& c, platform::Color color);

  platform::Camera* theCamera = nullptr;
  platform::GameObject* tx = nullptr;
  Corners lowerCorners{};
  // The tangent of half the camera's field of view, taken again only when the field changes.
  mutable float m_tanOf = -1, m_tanHalfView = 0;
};
