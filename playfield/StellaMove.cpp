#include "playfield/StellaMove.h"

#include <algorithm>
#include <cmath>

#include "platform/Engine.h"
#include "platform/Random.h"
#include "platform/Tween.h"

void StellaMove::RandomProperties() {
  using platform::Random;
  XOffset = Random::range(250.0f, 300.0f);
  YOffset = Random::range(15.0f, 20.0f);
  XDuration = Random::range(3.0f, 6.0f);
  YDuration = Random::range(3.0f, 6.0f);
}

void StellaMove::Play() {
  RandomProperties();
  StartMotion();
}

void StellaMove::StartMotion() {
  PingPongX(-XOffset, XOffset, XDuration);
  const float y0 = gameObject().localPosition.y;
  PingPongY(y0 - YOffset, y0 + YOffset, YDuration);
  engine().tweens().playForward(gameObject());
}

// The completion callbacks read the leg back from the component: a callback holding only `this`
// fits in std::function's own storage, so a new leg costs no allocation.
void StellaMove::PingPongX(float from, float to, float time) {
  platform::Engine& e = engine();
  m_x = {gameObject().localPosition.x, from, to, time, e.gameTickCount(), true};
  e.tweens().moveLocal(gameObject(), platform::TweenAxis::X, to, time, [this] { PingPongX(m_x.to, m_x.from, m_x.time); });
}

void StellaMove::PingPongY(float from, float to, float time) {
  platform::Engine& e = engine();
  m_y = {gameObject().localPosition.y, from, to, time, e.gameTickCount(), true};
  e.tweens().moveLocal(gameObject(), platform::TweenAxis::Y, to, time, [this] { PingPongY(m_y.to, m_y.from, m_y.time); });
}

bool StellaMove::moving() const { return engine().tweens().activeFor(gameObject()) > 0; }

float StellaMove::PredictX(std::uint64_t tick) const { return Predict(m_x, gameObject().localPosition.x, tick); }
float StellaMove::PredictY(std::uint64_t tick) const { return Predict(m_y, gameObject().localPosition.y, tick); }

std::uint64_t StellaMove::LegTicks(const Leg& leg, double dt) {
  if (leg.ticks != 0 && leg.ticksAtDt == dt) return leg.ticks;
  // A leg started in tick s is first advanced in tick s + 1 and completes in the first tick whose
  // elapsed time reaches its duration; the next leg starts from its end in that same tick.
  const double duration = static_cast<double>(leg.time);
  std::uint64_t legTicks = static_cast<std::uint64_t>(std::max(1.0, std::ceil((duration - 1e-9) / dt)));
  while (static_cast<double>(legTicks) * dt < duration - 1e-9) ++legTicks;
  while (legTicks > 1 && static_cast<double>(legTicks - 1) * dt >= duration - 1e-9) --legTicks;
  leg.ticks = legTicks;
  leg.ticksAtDt = dt;
  return legTicks;
}

float StellaMove::Predict(const Leg& leg, float current, std::uint64_t tick) const {
  if (!moving()) return current;
  return Along(leg, current, tick, static_cast<double>(engine().deltaTime()));
}

StellaMove::Snapshot StellaMove::Now() const {
  const platform::Vec3 p = gameObject().localPosition;
  return {m_x, m_y, {p.x, p.y}, moving()};
}

void StellaMove::PredictPath(std::uint64_t first, std::span<platform::Vec2> path) const {
  PredictPath(Now(), first, static_cast<double>(engine().deltaTime()), path);
}

void StellaMove::PredictPath(const Snapshot& motion, std::uint64_t first, double dt, std::span<platform::Vec2> path) {
  if (!motion.moving) {
    for (platform::Vec2& at : path) at = motion.at;
    return;
  }
  AlongPath(motion.x, motion.at.x, first, dt, path, &platform::Vec2::x);
  AlongPath(motion.y, motion.at.y, first, dt, path, &platform::Vec2::y);
}

float StellaMove::LowestY(const Snapshot& motion) {
  if (!motion.moving || !motion.y.active) return motion.at.y;
  return std::min({motion.at.y, motion.y.start, motion.y.from, motion.y.to});
}

void StellaMove::AlongPath(const Leg& leg, float current, std::uint64_t first, double dt,
                           std::span<platform::Vec2> path, float platform::Vec2::*axis) {
  if (!leg.active || first < leg.startTick) {
    for (std::size_t j = 0; j < path.size(); ++j) path[j].*axis = Along(leg, current, first + j, dt);
    return;
  }
  // Along for one tick after another: the leg count and the ticks into the leg step on by one
  // instead of being divided out for every tick; the value is worked out as Along does.
  const double duration = static_cast<double>(leg.time);
  const std::uint64_t legTicks = LegTicks(leg, dt);
  const std::uint64_t since = first - leg.startTick;
  std::uint64_t legs = since / legTicks;
  std::uint64_t elapsed = since - legs * legTicks;
  for (platform::Vec2& at : path) {
    float from = leg.start, to = leg.to;
    if (legs > 0) {
      from = legs % 2 == 1 ? leg.to : leg.from;
      to = legs % 2 == 1 ? leg.from : leg.to;
    }
    const double k = static_cast<double>(elapsed) * dt / duration;
    at.*axis = static_cast<float>(from + (static_cast<double>(to) - from) * k);
    if (++elapsed == legTicks) {
      elapsed = 0;
      ++legs;
    }
  }
}

float StellaMove::Along(const Leg& leg, float current, std::uint64_t tick, double dt) {
  if (!leg.active || tick < leg.startTick) return current;
  const double duration = static_cast<double>(leg.time);
  const std::uint64_t legTicks = LegTicks(leg, dt);
  // Whole legs ping-pong: the first runs from where the motion started to `to`, then the legs
  // alternate between from -> to and to -> from.
  const std::uint64_t since = tick - leg.startTick;
  const std::uint64_t legs = since / legTicks;
  const std::uint64_t elapsed = since - legs * legTicks;
  float from = leg.start, to = leg.to;
  if (legs > 0) {
    from = legs % 2 == 1 ? leg.to : leg.from;
    to = legs % 2 == 1 ? leg.from : leg.to;
  }
  const double k = static_cast<double>(elapsed) * dt / duration;
  return static_cast<float>(from + (static_cast<double>(to) - from) * k);
}
