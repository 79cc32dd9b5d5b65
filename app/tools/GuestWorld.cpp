/*
 * Holds a second set of the process-wide current pointers, configuration and random state, and
 * trades it with the live set around each call. The engine's construction and destruction go
 * through the same exchange as callers' work.
 */
#include "app/tools/GuestWorld.h"

#include <utility>

#include "ads/AdManager.h"
#include "game/GameManager.h"
#include "game/UIManager.h"
#include "online/OutboxSender.h"
#include "playfield/CameraView.h"
#include "playfield/DiamondSpawner.h"
#include "playfield/StellaSpawner.h"
#include "tasks/HttpProxy.h"

namespace app {

GuestWorld::GuestWorld()
    : m_prefs(""),
      m_currentPrefs(&m_prefs),
      m_config(platform::Config::fromText("[ads]\nfill_rate = 0\n", "ORBIT_HOP_GUEST_UNUSED_")) {
  // A fresh process's generators: what a replay does must not hang on the game's draws either.
  m_random.simulation.seed(0);
  m_random.outside.seed(0);
  inside([this] { m_engine = std::make_unique<platform::Engine>(); });
}

GuestWorld::~GuestWorld() {
  // Reset here, not left to the member's own destructor, which would run with the game's world
  // current.
  inside([this] { m_engine.reset(); });
}

void GuestWorld::inside(const std::function<void()>& f) {
  swap();
  // Swapping back in a destructor restores the game's world even when f throws. Calls on one world
  // must not nest: the inner swap would make the game's world current while the inner f runs.
  struct Back {
    GuestWorld& world;
    ~Back() { world.swap(); }
  } back{*this};
  f();
}

void GuestWorld::swap() {
  m_currentEngine = platform::Engine::swapCurrent(m_currentEngine);
  m_currentPrefs = platform::Prefs::swapCurrent(m_currentPrefs);
  platform::Config::swapCurrent(m_config);
  platform::Random::swapState(m_random);
  std::swap(GameManager::Instance, m_gameManager);
  std::swap(UIManager::Instance, m_ui);
  std::swap(CameraView::Instance, m_camera);
  std::swap(AdManager::Instance, m_ads);
  m_proxy = HttpProxy::SwapInstance(m_proxy);
  m_outbox = OutboxSender::SwapInstance(m_outbox);
  StellaSpawner::SwapInstance(m_stellas);
  DiamondSpawner::SwapInstance(m_diamonds);
}

}  // namespace app
