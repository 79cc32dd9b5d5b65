/*
 * start stores the sine and cosine of each vertex's distance; update combines them with one time
 * phase for the whole mesh and sets the colours.
 */
#include "playfield/ColorChangerVertex.h"

#include <cmath>

#include "platform/Time.h"
#include "playfield/ColorChanger.h"

void ColorChangerVertex::start() {
  auto* filter = getComponent<platform::MeshFilter>();
  if (!filter || !filter->mesh) return;
  filter->ownMesh();
  // Taken after ownMesh, so the pointer kept is to the object's own mesh.
  mesh = filter->mesh;
  meshColors.assign(mesh->vertices.size(), platform::Color{});
  // Emptied first, since a second start would otherwise append and break the match between index
  // and vertex.
  m_sinDistance.clear();
  m_cosDistance.clear();
  for (const platform::Vec3& v : mesh->vertices) {
    const double m = v.length();
    m_sinDistance.push_back(std::sin(m));
    m_cosDistance.push_back(std::cos(m));
  }
}

void ColorChangerVertex::update() {
  if (!mesh) return;
  const auto phase = ColorChanger::Phase::at(static_cast<float>(platform::Time::timeSinceLevelLoad()));
  for (std::size_t i = 0; i < meshColors.size(); ++i)
    meshColors[i] = ColorChanger::Cycle(m_sinDistance[i], m_cosDistance[i], phase);
  mesh->setColors(meshColors);
}
