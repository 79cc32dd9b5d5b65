#include "playfield/ColorChanger.h"

#include <cmath>

#include "platform/Time.h"
#include "platform/core/PortableMath.h"

namespace {
constexpr double kTurn = 6.283185307179586476925286766559;
// Red, green, blue; the rates as single-precision values, as the colour has always used them.
constexpr float kChannelRates[3] = {1.0f, 0.45f, 1.2f};
}  // namespace

ColorChanger::Phase ColorChanger::Phase::at(float t) {
  // Every effect of a tick asks for the same t: the last one is kept.
  thread_local float lastT = -1;
  thread_local Phase last{};
  if (t == lastT) return last;
  Phase p{};
  for (int i = 0; i < 3; ++i) {
    const double angle = std::fmod(static_cast<double>(kChannelRates[i]) * static_cast<double>(t), kTurn);
    platform::portable::sinCos(angle, p.sin[i], p.cos[i]);
  }
  lastT = t;
  last = p;
  return p;
}

platform::Color ColorChanger::Cycle(double sinM, double cosM, const Phase& phase) {
  const auto channel = [&](int i) { return static_cast<float>(std::fabs(sinM * phase.cos[i] + cosM * phase.sin[i])); };
  return {channel(0), channel(1), channel(2), 1};
}

platform::Color ColorChanger::Cycle(float m, float t) {
  const double md = m;
  double s, c;
  platform::portable::sinCos(md, s, c);
  return Cycle(s, c, Phase::at(t));
}

void ColorChanger::start() {
  auto* filter = getComponent<platform::MeshFilter>();
  if (!filter || !filter->mesh) return;
  filter->ownMesh();
  mesh = filter->mesh;
}

void ColorChanger::update() {
  if (!mesh) return;
  const float m = gameObject().worldPosition().length() / 3;
  const platform::Color c = Cycle(m, static_cast<float>(platform::Time::timeSinceLevelLoad()));
  // Straight into the mesh it owns: one pass, no copy of a staging list.
  mesh->colors.assign(mesh->vertices.size(), c);
}
