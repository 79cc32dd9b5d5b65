#pragma once
// Tints the object's mesh with one slowly cycling colour that depends on the time and on where the
// object stands, so objects at different places cycle out of step.
#include <memory>
#include <vector>

#include "platform/Math.h"
#include "platform/Mesh.h"
#include "platform/Scene.h"

class ColorChanger : public platform::Component {
 public:
  // The cycling colour for phase m at t seconds since the scene loaded; shared with the vertex
  // variant.
  static platform::Color Cycle(float m, float t);

  void start() override;
  void update() override;

 private:
  std::shared_ptr<platform::Mesh> mesh;
  std::vector<platform::Color> meshColors;
};
