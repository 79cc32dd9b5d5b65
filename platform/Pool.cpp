/*
 * Keeps a shelf of deactivated objects per template, which giveBack fills and take empties from
 * the back. Only keep creates a shelf; without one, take instantiates and giveBack destroys.
 * Shelves are found by the template's address, so a kept template must stay where it is.
 */
#include "platform/Pool.h"

#include <algorithm>

namespace platform {

void ObjectPool::keep(const ObjectTemplate& t, std::size_t prewarm, std::size_t limit) {
  Shelf& shelf = m_shelves[&t];
  shelf.limit = limit;
  shelf.objects.reserve(limit);
  // Counts from what is already held, so a repeated call only tops up: 3 held and a prewarm of 5
  // makes 2.
  for (std::size_t i = shelf.objects.size(); i < std::min(prewarm, limit); ++i) {
    GameObject& o = Assets::instantiate(m_scene, t, nullptr);
    o.setActive(false);
    shelf.objects.push_back(o.ref());
  }
}

GameObject& ObjectPool::take(const ObjectTemplate& t, Vec3 position) {
  const auto it = m_shelves.find(&t);
  if (it != m_shelves.end()) {
    auto& objects = it->second.objects;
    while (!objects.empty()) {
      GameObject* o = objects.back().get();
      objects.pop_back();
      // The object was destroyed while it lay on the shelf; its reference is dropped and the next
      // one tried.
      if (!o) continue;
      // Placed before it is switched on, so that it is never active at its old position.
      o->localPosition = position;
      o->setActive(true);
      return *o;
    }
  }
  GameObject& o = Assets::instantiate(m_scene, t, nullptr);
  o.localPosition = position;
  return o;
}

void ObjectPool::giveBack(GameObject* object) {
  if (!object || object->destroyed()) return;
  const ObjectTemplate* t = object->sourceTemplate;
  const auto it = t ? m_shelves.find(t) : m_shelves.end();
  if (it == m_shelves.end()) {
    m_scene.destroy(*object);
    return;
  }
  Shelf& shelf = it->second;
  const ObjectRef ref = object->ref();
  // A second entry would let two takes hand out the same object.
  if (std::find(shelf.objects.begin(), shelf.objects.end(), ref) != shelf.objects.end()) return;  // given back already
  if (shelf.objects.size() >= shelf.limit) {
    m_scene.destroy(*object);
    return;
  }
  object->setActive(false);
  shelf.objects.push_back(ref);
}

std::size_t ObjectPool::held(const ObjectTemplate& t) const {
  const auto it = m_shelves.find(&t);
  return it == m_shelves.end() ? 0 : it->second.objects.size();
}

}  // namespace platform
