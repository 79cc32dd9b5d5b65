/*
 * Takes planets from the pool and gives them back in the order they were taken. Add appends a
 * reference to a queue and, once the queue outgrows its bound, drops the head through
 * RemoveLastOne, which first tells DiamondSpawner and then has Remove stop the tweens and return
 * the object. The queue belongs to the current instance, which SwapInstance can change.
 */
#include "playfield/StellaSpawner.h"

#include <algorithm>
#include <memory>

#include "game/GameManager.h"
#include "platform/Engine.h"
#include "playfield/DiamondSpawner.h"

namespace {
constexpr platform::Vec3 kParking{1000, 0, 0};
}

namespace {
std::unique_ptr<StellaSpawner>& heldStellaSpawner() {
  static std::unique_ptr<StellaSpawner> s_instance;
  return s_instance;
}
}  // namespace

StellaSpawner& StellaSpawner::Instance() {
  std::unique_ptr<StellaSpawner>& s_instance = heldStellaSpawner();
  if (!s_instance) s_instance.reset(new StellaSpawner());
  return *s_instance;
}

// A reference obtained from Instance() before the swap still points to the instance that other now
// holds.
void StellaSpawner::SwapInstance(std::unique_ptr<StellaSpawner>& other) { std::swap(heldStellaSpawner(), other); }

platform::GameObject& StellaSpawner::Add() {
  GameManager& gm = *GameManager::Instance;
  platform::GameObject& o = gm.engine().pool().take(*gm.stellaPrefab, {0, 0, 0});
  o.setParent(gm.stellaRoot);
  o.localScale = {1, 1, 1};
  o.localPosition = kParking;
  // A planet that is gone (its scene ended) can be neither given back nor counted.
  std::erase_if(stellas, [](const platform::ObjectRef& r) { return !r.exists(); });
  stellas.push_back(o.ref());
  // The new planet is already counted: with seven held, the eighth makes 8 > 7 and the oldest
  // goes, not the one being returned.
  if (stellas.size() > Bound) RemoveLastOne();
  return o;
}

void StellaSpawner::RemoveLastOne() {
  if (stellas.empty()) return;
  // Copied, because pop_front destroys the element that front() refers to.
  const platform::ObjectRef oldest = stellas.front();
  stellas.pop_front();
  if (const platform::GameObject* o = oldest.get()) DiamondSpawner::Instance().RetireWith(*o);
  Remove(oldest.get());
}

void StellaSpawner::Remove(platform::GameObject* o) {
  if (!o) return;
  platform::Engine& engine = o->scene().engine();
  engine.tweens().stopAll(*o);
  engine.pool().giveBack(o);
}

void StellaSpawner::Clean() {
  const std::size_t n = stellas.size();
  for (std::size_t i = 0; i < n; ++i) {
    const platform::ObjectRef head = stellas.front();
    stellas.pop_front();
    if (platform::GameObject* o = head.get()) {
      platform::Engine& engine = o->scene().engine();
      engine.pool().giveBack(o);
      engine.tweens().stopAll(*o);
    }
  }
  stellas.clear();
}
