#include "app/scene/PausePanel.h"

#include "app/scene/SoundToggle.h"
#include "app/scene/Widgets.h"
#include "game/GameManager.h"
#include "platform/Events.h"
#include "platform/Input.h"

namespace app {
namespace {

void show(platform::Engine& engine, platform::GameObject& panel, bool shown) {
  if (panel.activeSelf() == shown) return;
  engine.setHold(platform::Engine::Hold::Pause, shown);
  panel.setActive(shown);
  platform::Events::emit(platform::EventRecord("menu").str("name", panel.name()).boolean("shown", shown));
}

}  // namespace

void buildPausePanel(platform::Engine& engine, platform::GameObject& canvas, const GameManager& gm) {
  platform::Scene& scene = engine.scene();
  platform::GameObject& panel = widgets::menu(scene, canvas, "PausePanel", false);
  widgets::text(scene, panel, "title", {0, 230, 0}, "PAUSED", 64);
  widgets::text(scene, panel, "hint", {0, 150, 0}, "the run waits for you", 24);
  const platform::ObjectRef ref = panel.ref();
  platform::GameObject& resume = widgets::button(scene, panel, "resume", "Resume", {0, 20, 0}, [&engine, ref] {
    if (platform::GameObject* p = ref.get()) show(engine, *p, false);
  });
  auto* control = resume.getComponent<platform::Control>();
  control->primary = true;
  control->back = true;
  // The run goes on under the finger that pressed Resume: a quarter of a second passes before a
  // tap releases the ball.
  control->tapQuietTicks = 15;
  soundButton(scene, panel, {0, -90, 0});
  // Pumps run in held ticks too; only a run in play pauses, and never under a video.
  engine.addPump([&engine, &gm, ref] {
    platform::GameObject* p = ref.get();
    if (p && engine.input().pauseAsked() && gm.isPlaying && !engine.held()) show(engine, *p, true);
  });
}

}  // namespace app
