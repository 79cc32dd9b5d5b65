#pragma once
// Hands out planets from the object pool under the playfield root, parked out of sight, and keeps
// the last seven handed out: taking an eighth gives back the oldest.
#include <memory>
#include <deque>

#include "platform/Scene.h"

class StellaSpawner {
 public:
  // Created on first use; lives until the process ends.
  static StellaSpawner& Instance();
  // Exchanges the instance with another world's (a replay shown in the game, while it runs); an empty
  // one is made on first use there.
  static void SwapInstance(std::unique_ptr<StellaSpawner>& other);

  platform::GameObject& Add();
  // Gives back the oldest planet handed out (the head of the queue).
  void RemoveLastOne();
  // Stops the planet's tweens and gives it back; the queue is not touched.
  void Remove(platform::GameObject* o);
  // Gives back every planet handed out and empties the queue.
  void Clean();

  // Read by tests and tools.
  std::size_t Count() const { return stellas.size(); }
  const std::deque<platform::ObjectRef>& Handed() const { return stellas; }

  static constexpr std::size_t Bound = 7;

 private:
  StellaSpawner() = default;
  std::deque<platform::ObjectRef> stellas;
};
