/*
 * Keeps the muted state of the sound output, the switch labels and the stored choice in step. The
 * output holds the state itself: a press flips it there, each switch polls it to refresh its
 * label, and a pump polls it to save changes.
 */
#include "app/scene/SoundToggle.h"

#include <memory>

#include "app/scene/Widgets.h"
#include "platform/core/Log.h"
#include "platform/storage/Prefs.h"
#include "platform/Ui.h"

namespace {
constexpr const char* kKey = "MUTED";
}

void SoundToggle::update() {
  const bool muted = gameObject().scene().engine().sound().muted();
  if (m_shown == static_cast<int>(muted)) return;
  m_shown = static_cast<int>(muted);
  if (platform::GameObject* label = gameObject().find("label"))
    if (auto* text = label->getComponent<platform::Text>()) text->text = muted ? "Sound: off" : "Sound: on";
}

void SoundToggle::Toggle() {
  gameObject().scene().engine().sound().toggleMuted();
  update();
}

namespace app {

platform::GameObject& soundButton(platform::Scene& scene, platform::GameObject& panel, platform::Vec3 at) {
  // The press reaches the switch made just below, on the same object: they go together.
  auto toggle = std::make_shared<SoundToggle*>(nullptr);
  // The callback is built before the component it calls, so it captures a shared slot that is
  // filled once the button exists.
  platform::GameObject& button = widgets::button(
      scene, panel, "sound", "Sound: on", at, [toggle] { if (*toggle) (*toggle)->Toggle(); }, widgets::kButtonQuiet);
  *toggle = &button.addComponent<SoundToggle>();
  return button;
}

void watchSoundChoice(platform::Engine& engine) {
  auto known = std::make_shared<int>(-1);  // the state last seen: -1 before the first tick
  engine.addPump([&engine, known] {
    platform::SoundOutput& sound = engine.sound();
    platform::Prefs& prefs = platform::Prefs::current();
    // The first call only loads: a stored nonzero value mutes, but a stored 0 does not unmute. The
    // resulting state becomes the known one, so the next tick sees no change to store.
    if (*known < 0) {
      if (prefs.getInt(kKey, 0) != 0 && !sound.muted()) {
        sound.setMuted(true);
        platform::Log::info("sound: muted, as chosen before");
      }
      *known = static_cast<int>(sound.muted());
      return;
    }
    if (*known == static_cast<int>(sound.muted())) return;
    *known = static_cast<int>(sound.muted());
    prefs.setInt(kKey, *known);
  });
}

}  // namespace app
