#include "platform/Tween.h"

#include <algorithm>

namespace platform {

void Tweens::moveLocal(GameObject& object, TweenAxis axis, float to, float seconds, std::function<void()> onComplete) {
  const float from = axis == TweenAxis::X ? object.localPosition.x : object.localPosition.y;
  m_tweens.push_back({object.ref(), &object, axis, from, to, static_cast<double>(seconds), 0.0, std::move(onComplete)});
}

void Tweens::stopAll(const GameObject& object) {
  for (auto& t : m_tweens)
    if (t.key == &object && t.object.get() == &object) t.dead = true;
}

void Tweens::playForward(const GameObject& object) {
  for (auto& t : m_tweens)
    if (t.key == &object && !t.dead) t.playing = true;
}

std::size_t Tweens::activeFor(const GameObject& object) const {
  return static_cast<std::size_t>(
      std::count_if(m_tweens.begin(), m_tweens.end(), [&](const Tween& t) { return t.key == &object && !t.dead; }));
}

void Tweens::step(float dt) {
  // Completion callbacks may start new tweens; they run after the pass so the list is stable.
  const std::size_t count = m_tweens.size();
  for (std::size_t i = 0; i < count; ++i) {
    Tween& t = m_tweens[i];
    if (t.dead || !t.playing) continue;
    GameObject* o = t.object.get();
    if (!o) {
      t.dead = true;
      continue;
    }
    t.elapsed += dt;
    const bool complete = t.elapsed >= t.duration - 1e-9;
    const double k = complete || t.duration <= 0 ? 1.0 : t.elapsed / t.duration;
    const float v = static_cast<float>(t.from + (static_cast<double>(t.to) - t.from) * k);
    (t.axis == TweenAxis::X ? o->localPosition.x : o->localPosition.y) = v;
    if (complete) {
      t.dead = true;
      if (t.onComplete) m_completed.push_back(std::move(t.onComplete));
    }
  }
  std::erase_if(m_tweens, [](const Tween& t) { return t.dead; });
  for (std::size_t i = 0; i < m_completed.size(); ++i) {
    auto done = std::move(m_completed[i]);
    done();
  }
  m_completed.clear();
}

}  // namespace platform
