#pragma once
// The object pool: take an instance of a template, give an object back. For templates it is told
// to keep, given-back objects are deactivated and handed out again later (keeping the state of
// their components, whose start-up does not run again); for others a take makes a new instance and
// a give-back destroys the object.
#include <map>
#include <vector>

#include "platform/Assets.h"
#include "platform/Scene.h"

namespace platform {

class ObjectPool {
 public:
  explicit ObjectPool(Scene& scene) : m_scene(scene) {}
  // Keep given-back instances of this template, up to limit, making prewarm of them now.
  void keep(const ObjectTemplate& t, std::size_t prewarm, std::size_t limit);

  GameObject& take(const ObjectTemplate& t, Vec3 position);
  // No effect for an object already given back or gone.
  void giveBack(GameObject* object);

  std::size_t held(const ObjectTemplate& t) const;

 private:
  struct Shelf {
    std::size_t limit = 0;
    std::vector<ObjectRef> objects;
  };
  Scene& m_scene;
  std::map<const ObjectTemplate*, Shelf> m_shelves;
};

}  // namespace platform
