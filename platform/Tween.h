#pragma once
// Tweens: move an object's local x or y to a value over a duration with linear easing, with a
// callback on completion; stop every tween of an object without completing it.
#include <functional>
#include <vector>

#include "platform/Scene.h"

namespace platform {

enum class TweenAxis { X, Y };

class Tweens {
 public:
  Tweens() {
    m_tweens.reserve(64);
    m_completed.reserve(16);  // several legs may end in one tick; no allocation then
    m_live.reserve(64);
  }
  // Starts at once from the object's current value.
  void moveLocal(GameObject& object, TweenAxis axis, float to, float seconds, std::function<void()> onComplete = {});
  // Stops every tween of the object; no completion callback runs.
  void stopAll(const GameObject& object);
  // Tweens start playing when made; this resumes any of the object's tweens that are paused.
  void playForward(const GameObject& object);
  // The object's tweens not yet stopped or completed; a look-up in the index, not a scan.
  std::size_t activeFor(const GameObject& object) const;

  void step(float dt);

 private:
  struct Tween {
    ObjectRef object;
    const GameObject* key;
    TweenAxis axis;
    float from, to;
    double duration, elapsed;
    std::function<void()> onComplete;
    bool playing = true;
    bool dead = false;
  };
  // Marks a tween dead and takes it out of its object's live count.
  void retire(Tween& t);

  std::vector<Tween> m_tweens;
  std::vector<std::function<void()>> m_completed;
  // Live tweens per object, sorted by object: asked for every tick of every planet the autoplay
  // predicts. An object leaves it when its count falls to zero, so it holds only moving objects.
  struct LiveCount {
    const GameObject* key;
    std::size_t count;
  };
  std::vector<LiveCount> m_live;
};

}  // namespace platform
