#pragma once
// The video offer's "Watch" button: says so while no video is ready (the stand-in network is still
// fetching one), so a press that cannot play anything is never met with silence, and after five
// seconds of waiting says that none is to be had now; it says "Watch" again as soon as one is
// ready. The player can decline with "No" all along.
#include "platform/Scene.h"

class WatchButton : public platform::Component {
 public:
  void start() override;
  void update() override;

 private:
  enum class State { Unknown, Loading, NoFill, Ready };
  void Show(State state);
  State m_shown = State::Unknown;
};
