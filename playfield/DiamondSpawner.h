#pragma once
// Hands out diamonds from the object pool under the playfield root, parked out of sight, and
// remembers them until the next Clean. A collected diamond is given back but stays remembered.
//
// The queue holds each diamond object once, where it was first handed out since the last Clean:
// Clean gives back in queue order and a second give-back of an object does nothing, so a later
// entry for the same object (the pool handing it out again) would change nothing that Clean does,
// and would make a run without losses grow the queue without bound. Entries of objects that no
// longer exist are dropped for the same reason.
#include <memory>
#include <deque>

#include "platform/Scene.h"

class DiamondSpawner {
 public:
  // Created on first use; lives until the process ends.
  static DiamondSpawner& Instance();
  // Exchanges the instance with another world's (a replay shown in the game, while it runs); an empty
  // one is made on first use there.
  static void SwapInstance(std::unique_ptr<DiamondSpawner>& other);

  platform::GameObject& Add();
  // Gives back the oldest diamond handed out; nothing on an empty queue.
  void RemoveLastOne();
  // Gives the diamond back; the queue is not touched.
  void Remove(platform::GameObject* o);
  // Gives back everything remembered and empties the queue.
  void Clean();
  // The planet goes back to the pool: its diamonds leave the play (see circleDiamond::Retire).
  void RetireWith(const platform::GameObject& planet);

  // Read by tests and tools: the diamond objects remembered.
  std::size_t Count() const { return diamonds.size(); }

 private:
  DiamondSpawner() = default;
  std::deque<platform::ObjectRef> diamonds;
};
