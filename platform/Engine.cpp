#include "platform/Engine.h"

#include <stdexcept>

namespace platform {
namespace {
Engine* g_current = nullptr;
}

Engine::Engine() : m_sound(std::make_unique<SilentOutput>()), m_previous(g_current) {
  g_current = this;
  m_scene = std::make_unique<Scene>();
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

int Engine::addPump(std::function<void()> pump) {
  m_pumps.emplace_back(m_nextId, std::move(pump));
  return m_nextId++;
}

void Engine::removePump(int id) {
  std::erase_if(m_pumps, [id](const auto& p) { return p.first == id; });
}

int Engine::addAfterDraw(std::function<void(std::uint64_t)> hook) {
  m_afterDraw.emplace_back(m_nextId, std::move(hook));
  return m_nextId++;
}

void Engine::removeAfterDraw(int id) {
  std::erase_if(m_afterDraw, [id](const auto& h) { return h.first == id; });
}

int Engine::addQuitHook(std::function<void()> hook) {
  m_quitHooks.push_back(std::move(hook));
  return static_cast<int>(m_quitHooks.size());
}

void Engine::runQuitHooks() {
  if (m_quitHooksRan) return;
  m_quitHooksRan = true;
  for (auto& h : m_quitHooks) h();
}

void Engine::setHold(Hold why, bool on) {
  const auto bit = static_cast<unsigned>(why);
  m_holds = on ? (m_holds | bit) : (m_holds & ~bit);
}

void Engine::tick() {
  ++m_tick;
  // Decided once per tick: a hold that begins or ends inside the tick takes effect in the next one.
  const bool moving = !held();
  if (moving) {
    ++m_gameTick;
    m_time += static_cast<double>(deltaTime());
  }
  m_debug.clear();

  m_input.process();
  m_scene->runStartUps();
  if (moving) m_scene->runUpdates();
  for (std::size_t i = 0; i < m_pumps.size(); ++i) m_pumps[i].second();
  if (moving) {
    m_routines.resumeDue(m_gameTick);
    m_tweens.step(deltaTime());
    m_physics.reportContacts();
  }
  if (m_renderer) m_renderer->draw(*m_scene, m_debug);
  for (std::size_t i = 0; i < m_afterDraw.size(); ++i) m_afterDraw[i].second(m_tick);
  // Objects made during the tick start before end-of-frame routines read them.
  m_scene->runStartUps();
  if (moving) m_routines.resumeEndOfFrame();
  m_scene->releaseDestroyed();
}

}  // namespace platform
