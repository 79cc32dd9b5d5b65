/*
 * Diamonds are taken from the engine's pool and remembered in a queue of object references, which
 * Clean later empties in order. Add reads the prefab, the parent and the engine through
 * GameManager, so that instance must exist first. The spawner itself sits in a holder that can be
 * swapped whole, so a reference kept across a swap still means the earlier spawner.
 */
#include "playfield/DiamondSpawner.h"

#include <algorithm>
#include <memory>

#include "game/GameManager.h"
#include "platform/Engine.h"
#include "playfield/circleDiamond.h"

namespace {
constexpr platform::Vec3 kParking{1000, 0, 0};
}

namespace {
std::unique_ptr<DiamondSpawner>& heldDiamondSpawner() {
  static std::unique_ptr<DiamondSpawner> s_instance;
  return s_instance;
}
}  // namespace

DiamondSpawner& DiamondSpawner::Instance() {
  std::unique_ptr<DiamondSpawner>& s_instance = heldDiamondSpawner();
  if (!s_instance) s_instance.reset(new DiamondSpawner());
  return *s_instance;
}

void DiamondSpawner::SwapInstance(std::unique_ptr<DiamondSpawner>& other) { std::swap(heldDiamondSpawner(), other); }

platform::GameObject& DiamondSpawner::Add() {
  GameManager& gm = *GameManager::Instance;
  platform::GameObject& o = gm.engine().pool().take(*gm.diamondPrefab, {0, 0, 0});
  o.setParent(gm.stellaRoot);
  o.localScale = {1, 1, 1};
  o.localPosition = kParking;
  if (auto* diamond = o.getComponent<circleDiamond>()) diamond->ReturnToPlay();
  // Dead entries go first, then the object is added only if absent: with A and B queued, taking A
  // again leaves A, B.
  std::erase_if(diamonds, [](const platform::ObjectRef& r) { return !r.exists(); });
  if (std::none_of(diamonds.begin(), diamonds.end(), [&o](const platform::ObjectRef& r) { return r.get() == &o; }))
    diamonds.push_back(o.ref());
  return o;
}

// The queue is left as it is, so Clean still gives these diamonds back.
void DiamondSpawner::RetireWith(const platform::GameObject& planet) {
  for (const platform::ObjectRef& r : diamonds) {
    platform::GameObject* o = r.get();
    if (!o || !o->activeSelf()) continue;  // collected: back in the pool already
    if (auto* diamond = o->getComponent<circleDiamond>(); diamond && diamond->target() == &planet) diamond->Retire();
  }
}

void DiamondSpawner::RemoveLastOne() {
  if (diamonds.empty()) return;
  // Copied before pop_front destroys the entry.
  const platform::ObjectRef oldest = diamonds.front();
  diamonds.pop_front();
  Remove(oldest.get());
}

void DiamondSpawner::Remove(platform::GameObject* o) {
  if (o) o->scene().engine().pool().giveBack(o);
}

void DiamondSpawner::Clean() {
  // The count is fixed beforehand because each pass shortens the queue: tested against the live
  // size, four entries would stop after two.
  const std::size_t n = diamonds.size();
  for (std::size_t i = 0; i < n; ++i) {
    const platform::ObjectRef head = diamonds.front();
    diamonds.pop_front();
    Remove(head.get());
  }
  diamonds.clear();
}
