#include "playfield/ColorChanger.h"

#include <algorithm>
#include <cmath>

#include "platform/Time.h"

platform::Color ColorChanger::Cycle(float m, float t) {
  return {std::fabs(std::sin(t + m)), std::fabs(std::sin(m + 0.45f * t)), std::fabs(std::sin(m + 1.2f * t)), 1};
}

void ColorChanger::start() {
  auto* filter = getComponent<platform::MeshFilter>();
  if (!filter || !filter->mesh) return;
  filter->ownMesh();
  mesh = filter->mesh;
  meshColors.assign(mesh->vertices.size(), platform::Color{});
}

void ColorChanger::update() {
  if (!mesh) return;
  const float m = gameObject().worldPosition().length() / 3;
  const platform::Color c = Cycle(m, static_cast<float>(platform::Time::timeSinceLevelLoad()));
  std::fill(meshColors.begin(), meshColors.end(), c);
  mesh->setColors(meshColors);
}
