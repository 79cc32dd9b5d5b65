#include "playfield/ColorChangerVertex.h"

#include "platform/Time.h"
#include "playfield/ColorChanger.h"

void ColorChangerVertex::start() {
  auto* filter = getComponent<platform::MeshFilter>();
  if (!filter || !filter->mesh) return;
  filter->ownMesh();
  mesh = filter->mesh;
  meshColors.assign(mesh->vertices.size(), platform::Color{});
}

void ColorChangerVertex::update() {
  if (!mesh) return;
  const float t = static_cast<float>(platform::Time::timeSinceLevelLoad());
  for (std::size_t i = 0; i < meshColors.size(); ++i)
    meshColors[i] = ColorChanger::Cycle(mesh->vertices[i].length(), t);
  mesh->setColors(meshColors);
}
