/*
 * Start-up stores the sine and cosine of each vertex's distance, and each frame combines them with
 * one time phase shared by the whole mesh.
 */
#include "playfield/ColorChangerVertex.h"

#include "platform/Time.h"
#include "platform/core/PortableMath.h"
#include "playfield/ColorChanger.h"

void ColorChangerVertex::start() {
  auto* filter = getComponent<platform::MeshFilter>();
  if (!filter || !filter->mesh) return;
  filter->ownMesh();
  mesh = filter->mesh;
  // Emptied first, so that a repeated start does not append a second set.
  m_sinDistance.clear();
  m_cosDistance.clear();
  for (const platform::Vec3& v : mesh->vertices) {
    const double m = v.length();
    double s, c;
    platform::portable::sinCos(m, s, c);
    m_sinDistance.push_back(s);
    m_cosDistance.push_back(c);
  }
}

void ColorChangerVertex::update() {
  if (!mesh) return;
  const auto phase = ColorChanger::Phase::at(static_cast<float>(platform::Time::timeSinceLevelLoad()));
  // Straight into the mesh it owns: one pass, no copy of a staging list.
  std::vector<platform::Color>& colors = mesh->colors;
  // Sized from the stored sines, which match the cosines in number, so the loop stays inside both
  // lists.
  colors.resize(m_sinDistance.size());
  for (std::size_t i = 0; i < colors.size(); ++i) colors[i] = ColorChanger::Cycle(m_sinDistance[i], m_cosDistance[i], phase);
}
