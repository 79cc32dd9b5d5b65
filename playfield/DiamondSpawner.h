#pragma once
// Hands out diamonds from the object pool under the playfield root, parked out of sight, and
// remembers them until the next Clean. A collected diamond is given back but stays remembered.
#include <deque>

#include "platform/Scene.h"

class DiamondSpawner {
 public:
  // Created on first use; lives until the process ends.
  static DiamondSpawner& Instance();

  platform::GameObject& Add();
  // Gives back the oldest diamond handed out; nothing on an empty queue.
  void RemoveLastOne();
  // Gives the diamond back; the queue is not touched.
  void Remove(platform::GameObject* o);
  // Gives back everything remembered and empties the queue.
  void Clean();

  // Read by tests and tools.
  std::size_t Count() const { return diamonds.size(); }

 private:
  DiamondSpawner() = default;
  std::deque<platform::ObjectRef> diamonds;
};
