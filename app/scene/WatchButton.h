#pragma once
// The video offer's "Watch" button: says so while no video is ready (the stand-in network is still
// fetching one), so a press that cannot play anything is never met with silence. The player can
// still decline with "No".
#include "platform/Scene.h"

class WatchButton : public platform::Component {
 public:
  void start() override;
  void update() override;

 private:
  void Show(bool ready);
  int m_shown = -1;  // what is shown: -1 nothing yet, 0 not ready, 1 ready
};
