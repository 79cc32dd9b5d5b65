#pragma once
// Tints each vertex of the object's mesh by its distance from the mesh's origin, so colour bands
// travel across the mesh.
#include <memory>
#include <vector>

#include "platform/Math.h"
#include "platform/Mesh.h"
#include "platform/Scene.h"

class ColorChangerVertex : public platform::Component {
 public:
  void start() override;
  void update() override;

 private:
  std::shared_ptr<platform::Mesh> mesh;
  std::vector<platform::Color> meshColors;
  // Per vertex, the sine and cosine of its distance from the mesh's origin, taken at start-up:
  // the vertices of the object's own mesh do not move.
  std::vector<double> m_sinDistance, m_cosDistance;
};
