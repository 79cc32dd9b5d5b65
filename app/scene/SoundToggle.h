#pragma once
// The player's sound choice: a switch on the main menu and the pause panel, and a watch that keeps
// the choice in the prefs ("MUTED"). The watch applies the stored choice in the first tick, then
// stores every change, made by a switch or by the M key. A launch with --mute starts silent and
// stores nothing; a press or M turns the sound on again.
#include "platform/Engine.h"
#include "platform/Scene.h"

// A switch's label says the state; its press turns the sound off or on.
class SoundToggle : public platform::Component {
 public:
  void start() override { update(); }
  void update() override;
  void Toggle();

 private:
  int m_shown = -1;  // what the label says: -1 nothing yet, 0 on, 1 off
};

namespace app {

// A switch on a panel at that place, its control named "sound".
platform::GameObject& soundButton(platform::Scene& scene, platform::GameObject& panel, platform::Vec3 at);

void watchSoundChoice(platform::Engine& engine);

}  // namespace app
