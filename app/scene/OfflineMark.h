#pragma once
// The HUD's "offline" mark: shown while the service cannot be reached (the last request got no
// reply), so a player whose leaderboard and records stand still knows why. Play goes on the same.
#include "platform/Scene.h"

class OfflineMark : public platform::Component {
 public:
  void start() override;
  void update() override;

 private:
  platform::GameObject* m_mark = nullptr;  // a child: it lives as long as this component
};
