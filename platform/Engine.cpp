/*
 * Keeps one current engine for the process and advances the game one tick at a time. The
 * constructor makes the new engine current and the destructor puts the former one back, so engines
 * nest like a stack. Pumps, input steps and after-draw hooks are registered here and run by tick()
 * at set points, while quit hooks run apart from it, through runQuitHooks().
 */
#include "platform/Engine.h"

#include <stdexcept>
#include <utility>

namespace platform {
namespace {
Engine* g_current = nullptr;
}

Engine::Engine() : m_sound(std::make_unique<SilentOutput>()), m_previous(g_current) {
  g_current = this;
  m_scene = std::make_unique<Scene>(*this);
  // The pool is built on the scene, so it is made after it and reset before it.
  m_pool = std::make_unique<ObjectPool>(*m_scene);
}

Engine::~Engine() {
  // Components go first, while the facilities they unregister from still exist.
  m_pool.reset();
  m_scene.reset();
  g_current = m_previous;
}

Engine& Engine::current() {
  if (!g_current) throw std::logic_error("no engine");
  return *g_current;
}

bool Engine::exists() { return g_current != nullptr; }

Engine* Engine::swapCurrent(Engine* engine) { return std::exchange(g_current, engine); }

int Engine::addPump(std::function<void()> pump) { return m_pumps.add(std::move(pump)); }

void Engine::removePump(int id) { m_pumps.remove(id); }

int Engine::addInputStep(std::function<void()> step) { return m_inputSteps.add(std::move(step)); }

void Engine::removeInputStep(int id) { m_inputSteps.remove(id); }

int Engine::addAfterDraw(std::function<void(std::uint64_t)> hook) { return m_afterDraw.add(std::move(hook)); }

void Engine::removeAfterDraw(int id) { m_afterDraw.remove(id); }

int Engine::addQuitHook(std::function<void()> hook) {
  m_quitHooks.push_back(std::move(hook));
  return static_cast<int>(m_quitHooks.size());
}

void Engine::runQuitHooks() {
  if (m_quitHooksRan) return;
  // Set before the hooks run, so a second call, even from within a hook, does nothing.
  m_quitHooksRan = true;
  for (auto& h : m_quitHooks) h();
}

void Engine::setHold(Hold why, bool on) {
  const auto bit = static_cast<unsigned>(why);
  // With Video (1) and Pause (2) both set the mask is 3; clearing Video leaves 2, and the game
  // stays held.
  m_holds = on ? (m_holds | bit) : (m_holds & ~bit);
}

void Engine::tick() {
  ++m_tick;
  // Decided once per tick: a hold that begins or ends inside the tick takes effect in the next one.
  const bool moving = !held();
  m_moving = moving;
  m_stepsRan = false;
  if (moving) {
    ++m_gameTick;
    m_time += static_cast<double>(deltaTime());
  }
  m_debug.clear();

  m_input.process(*m_sound);
  m_inputSteps.run();
  m_scene->runStartUps();
  if (moving) m_scene->runUpdates();
  // From here on nextStepTick() names the following tick, so a move made by a pump counts for that
  // one.
  m_stepsRan = true;
  m_pumps.run();
  if (moving) {
    m_routines.resumeDue(m_gameTick);
    m_tweens.step(deltaTime());
    m_physics.reportContacts();
  }
  if (m_renderer) m_renderer->draw(shownScene(), m_debug);
  m_afterDraw.run(m_tick);
  // Objects made during the tick start before end-of-frame routines read them.
  m_scene->runStartUps();
  if (moving) m_routines.resumeEndOfFrame();
  m_scene->releaseDestroyed();
}

}  // namespace platform
