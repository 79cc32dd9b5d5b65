/*
 * Runs linear moves of an object's local x or y, and keeps beside the tween list a count of live
 * tweens per object, sorted by address. moveLocal adds to both. Retiring only flags the tween and
 * lowers the count; step erases flagged tweens after its pass, then runs the completion callbacks.
 */
#include "platform/Tween.h"

#include <algorithm>

namespace platform {
namespace {
// Gives the place where key is or would be inserted, which may be the end or another object's
// entry, so callers compare the key before using it.
template <class Live>
auto liveEntry(Live& live, const GameObject* key) {
  return std::lower_bound(live.begin(), live.end(), key, [](const auto& e, const GameObject* k) { return e.key < k; });
}
}  // namespace

void Tweens::moveLocal(GameObject& object, TweenAxis axis, float to, float seconds, std::function<void()> onComplete) {
  const float from = axis == TweenAxis::X ? object.localPosition.x : object.localPosition.y;
  m_tweens.push_back({object.ref(), &object, axis, from, to, static_cast<double>(seconds), 0.0, std::move(onComplete)});
  const auto it = liveEntry(m_live, &object);
  if (it != m_live.end() && it->key == &object)
    ++it->count;
  else
    m_live.insert(it, {&object, 1});
}

// Must run once per tween, as each call lowers the count; callers check dead first.
void Tweens::retire(Tween& t) {
  t.dead = true;
  const auto it = liveEntry(m_live, t.key);
  if (it == m_live.end() || it->key != t.key) return;
  if (--it->count == 0) m_live.erase(it);
}

void Tweens::stopAll(const GameObject& object) {
  // A new object can get the address of a destroyed one; the handle check keeps the old object's
  // tweens apart from the new one's.
  for (auto& t : m_tweens)
    if (!t.dead && t.key == &object && t.object.get() == &object) retire(t);
}

void Tweens::playForward(const GameObject& object) {
  for (auto& t : m_tweens)
    if (t.key == &object && !t.dead) t.playing = true;
}

std::size_t Tweens::activeFor(const GameObject& object) const {
  const auto it = liveEntry(m_live, &object);
  return it != m_live.end() && it->key == &object ? it->count : 0;
}

void Tweens::step(float dt) {
  // Completion callbacks may start new tweens; they run after the pass so the list is stable.
  const std::size_t count = m_tweens.size();
  for (std::size_t i = 0; i < count; ++i) {
    Tween& t = m_tweens[i];
    if (t.dead || !t.playing) continue;
    GameObject* o = t.object.get();
    if (!o) {
      retire(t);
      continue;
    }
    t.elapsed += dt;
    const bool complete = t.elapsed >= t.duration - 1e-9;
    // A zero duration counts as complete and so never divides. From 2 to 6 over 2 seconds, 0.5
    // seconds in gives k = 0.25 and the value 3.
    const double k = complete || t.duration <= 0 ? 1.0 : t.elapsed / t.duration;
    const float v = static_cast<float>(t.from + (static_cast<double>(t.to) - t.from) * k);
    (t.axis == TweenAxis::X ? o->localPosition.x : o->localPosition.y) = v;
    if (complete) {
      retire(t);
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
