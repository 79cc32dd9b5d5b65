#include "playfield/StellaMove.h"

#include <algorithm>
#include <cmath>
#include <utility>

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
  platform::Engine::current().tweens().playForward(gameObject());
}

// The completion callbacks read the leg back from the component: a callback holding only `this`
// fits in std::function's own storage, so a new leg costs no allocation.
void StellaMove::PingPongX(float from, float to, float time) {
  platform::Engine& e = platform::Engine::current();
  m_x = {gameObject().localPosition.x, from, to, time, e.gameTickCount(), true};
  e.tweens().moveLocal(gameObject(), platform::TweenAxis::X, to, time, [this] { PingPongX(m_x.to, m_x.from, m_x.time); });
}

void StellaMove::PingPongY(float from, float to, float time) {
  platform::Engine& e = platform::Engine::current();
  m_y = {gameObject().localPosition.y, from, to, time, e.gameTickCount(), true};
  e.tweens().moveLocal(gameObject(), platform::TweenAxis::Y, to, time, [this] { PingPongY(m_y.to, m_y.from, m_y.time); });
}

bool StellaMove::moving() const { return platform::Engine::current().tweens().activeFor(gameObject()) > 0; }

float StellaMove::PredictX(std::uint64_t tick) const { return Predict(m_x, gameObject().localPosition.x, tick); }
float StellaMove::PredictY(std::uint64_t tick) const { return Predict(m_y, gameObject().localPosition.y, tick); }

float StellaMove::Predict(const Leg& leg, float current, std::uint64_t tick) const {
  const platform::Engine& e = platform::Engine::current();
  if (!leg.active || tick < leg.startTick || !moving()) return current;
  // A leg started in tick s is first advanced in tick s + 1 and completes in the first tick whose
  // elapsed time reaches its duration; the next leg starts from its end in that same tick.
  const double dt = static_cast<double>(e.deltaTime());
  const double duration = static_cast<double>(leg.time);
  std::uint64_t legTicks = static_cast<std::uint64_t>(std::max(1.0, std::ceil((duration - 1e-9) / dt)));
  while (static_cast<double>(legTicks) * dt < duration - 1e-9) ++legTicks;
  while (legTicks > 1 && static_cast<double>(legTicks - 1) * dt >= duration - 1e-9) --legTicks;
  std::uint64_t elapsed = tick - leg.startTick;
  float from = leg.start, to = leg.to, other = leg.from;
  while (elapsed >= legTicks) {
    elapsed -= legTicks;
    from = to;
    std::swap(to, other);
  }
  const double k = static_cast<double>(elapsed) * dt / duration;
  return static_cast<float>(from + (static_cast<double>(to) - from) * k);
}
