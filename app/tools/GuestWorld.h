#pragma once
// A second game world inside the running one: its own engine, scene and managers, a preference store that
// is never written, a configuration with no service and no ads, its own random generators and spawners.
// The game's singletons point at one world at a time: inside() makes this one current for the length
// of a call and gives the game's own back after it, exactly as they were, so nothing this world does
// reaches the player's state.
#include <functional>
#include <memory>

#include "platform/Engine.h"
#include "platform/Random.h"
#include "platform/core/Config.h"
#include "platform/storage/Prefs.h"

class GameManager;
class UIManager;
class CameraView;
class AdManager;
class HttpProxy;
class OutboxSender;
class StellaSpawner;
class DiamondSpawner;

namespace app {

class GuestWorld {
 public:
  GuestWorld();
  ~GuestWorld();
  GuestWorld(const GuestWorld&) = delete;
  GuestWorld& operator=(const GuestWorld&) = delete;

  // Runs f with this world current.
  void inside(const std::function<void()>& f);
  platform::Engine& engine() { return *m_engine; }
  platform::Prefs& prefs() { return m_prefs; }

 private:
  // Exchanges every slot below with the process's current one: twice is no change at all.
  void swap();

  platform::Prefs m_prefs;
  std::unique_ptr<platform::Engine> m_engine;
  // While this world is not current: its own. While it is: the game's.
  platform::Engine* m_currentEngine = nullptr;
  platform::Prefs* m_currentPrefs;
  platform::Config m_config;
  platform::Random::State m_random;
  GameManager* m_gameManager = nullptr;
  UIManager* m_ui = nullptr;
  CameraView* m_camera = nullptr;
  AdManager* m_ads = nullptr;
  HttpProxy* m_proxy = nullptr;
  OutboxSender* m_outbox = nullptr;
  std::unique_ptr<StellaSpawner> m_stellas;
  std::unique_ptr<DiamondSpawner> m_diamonds;
};

}  // namespace app
