#pragma once
// The engine: owns the scene and every per-tick facility, and runs one tick in a fixed order:
// input; start-ups due; per-frame steps; HTTP and ad events pumped; routines whose wait ended;
// tweens; trigger contacts that began; draw; start-ups due again; end-of-frame routines.
// While the game is held (a full-screen video, a pause) only input, start-ups, pumps and the draw
// run: game time, per-frame steps, routines, tweens and contacts stand still.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/Assets.h"
#include "platform/HookList.h"
#include "platform/Input.h"
#include "platform/Physics.h"
#include "platform/Pool.h"
#include "platform/Renderer.h"
#include "platform/Routines.h"
#include "platform/Scene.h"
#include "platform/Sound.h"
#include "platform/Tween.h"

namespace platform {

class Engine {
 public:
  Engine();
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // The engine of this process (the last one made and still alive).
  static Engine& current();
  static bool exists();
  // Makes another engine the current one (a second world shown inside this one, while it ticks) and
  // returns the one that was.
  static Engine* swapCurrent(Engine* engine);

  Scene& scene() { return *m_scene; }
  Routines& routines() { return m_routines; }
  Physics& physics() { return m_physics; }
  Input& input() { return m_input; }
  Tweens& tweens() { return m_tweens; }
  Assets& assets() { return m_assets; }
  ObjectPool& pool() { return *m_pool; }
  DebugDraw& debug() { return m_debug; }
  SoundOutput& sound() { return *m_sound; }
  void setSound(std::unique_ptr<SoundOutput> s) { m_sound = std::move(s); }
  void setRenderer(Renderer* r) { m_renderer = r; }
  Renderer* renderer() const { return m_renderer; }

  // Called once per tick in the pump step (HTTP transfers, the ad stand-in). Returns an id. A pump
  // may add or remove pumps (itself included) while it runs (HookList).
  int addPump(std::function<void()> pump);
  void removePump(int id);
  // Called in the input step, after the input has been processed (a replay's recorded moves land
  // where a person's presses do).
  int addInputStep(std::function<void()> step);
  void removeInputStep(int id);
  // Called after the draw step with the tick number (screenshots, scripts).
  int addAfterDraw(std::function<void(std::uint64_t)> hook);
  void removeAfterDraw(int id);

  void tick();

  // The scene the draw step draws: this engine's own, or that of another world shown in its place (a
  // replay), while this engine goes on taking the input and running its hooks.
  const Scene& shownScene() const { return m_shown ? *m_shown : *m_scene; }
  void showScene(const Scene* other) { m_shown = other; }

  // Why the game is held still; several reasons may hold it at once.
  enum class Hold : unsigned { Video = 1, Pause = 2 };
  void setHold(Hold why, bool on);
  bool held() const { return m_holds != 0; }

  // Time.
  // Loop ticks: every tick counts, held or not (events, scripts and screenshots use these).
  std::uint64_t tickCount() const { return m_tick; }
  // Ticks of game time: only those in which the game moved (routine waits, planet motion).
  std::uint64_t gameTickCount() const { return m_gameTick; }
  // The game tick whose per-frame steps run next: this one while they have not run yet in a moving
  // tick, else the one after. What a move does to the game first shows there, wherever in a tick it
  // came (a press in the input step, a video's end in a held tick), so recorded moves are kept by it.
  std::uint64_t nextStepTick() const { return m_moving && !m_stepsRan ? m_gameTick : m_gameTick + 1; }
  double time() const { return m_time; }
  double timeSinceLoad() const { return m_time - m_loadTime; }
  void markSceneLoaded() { m_loadTime = m_time; }
  float deltaTime() const { return 1.0f / static_cast<float>(m_targetFrameRate); }
  int targetFrameRate() const { return m_targetFrameRate; }
  void setTargetFrameRate(int fps) { m_targetFrameRate = fps > 0 ? fps : 60; }

  void quit() { m_quit = true; }
  bool quitRequested() const { return m_quit; }
  // Run when the game quits in order (prefs flushed and so on).
  int addQuitHook(std::function<void()> hook);
  void runQuitHooks();

 private:
  std::unique_ptr<Scene> m_scene;
  Routines m_routines;
  Physics m_physics;
  Input m_input;
  Tweens m_tweens;
  Assets m_assets;
  std::unique_ptr<ObjectPool> m_pool;
  DebugDraw m_debug;
  std::unique_ptr<SoundOutput> m_sound;
  Renderer* m_renderer = nullptr;
  HookList<> m_inputSteps;
  HookList<> m_pumps;
  HookList<std::uint64_t> m_afterDraw;
  std::vector<std::function<void()>> m_quitHooks;
  std::uint64_t m_tick = 0;
  std::uint64_t m_gameTick = 0;
  unsigned m_holds = 0;
  bool m_moving = false;    // this tick moves the game
  bool m_stepsRan = false;  // this tick's per-frame steps have run
  double m_time = 0;
  double m_loadTime = 0;
  int m_targetFrameRate = 60;
  bool m_quit = false;
  bool m_quitHooksRan = false;
  Engine* m_previous = nullptr;
  const Scene* m_shown = nullptr;
};

}  // namespace platform
