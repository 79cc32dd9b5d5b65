#pragma once
// The real game scene on a real engine, shared by the tests of the game and of its online features:
// its preference store in a fresh temporary folder, its random draws seeded, the log lines and
// events kept for the case to read, and the task queues emptied before and after.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "PressAsAPerson.h"
#include "TempDir.h"
#include "app/scene/GameScene.h"
#include "game/GameManager.h"
#include "game/UIManager.h"
#include "platform/Engine.h"
#include "platform/Events.h"
#include "platform/Random.h"
#include "platform/core/Config.h"
#include "platform/core/Log.h"
#include "platform/storage/Prefs.h"
#include "tasks/TaskQueueTable.h"

namespace testsupport {

class GameFixture : public ::testing::Test {
 protected:
  // Builds the game on the settings current now; nothing has ticked yet.
  void startGame() {
    HTTPTaskQueue::TaskQueueTable::Instance().Abort();
    platform::Events::keepInMemory(true);
    platform::Log::setQuiet(true);
    m_listener = platform::Log::addListener([this](platform::LogLevel, std::string_view text) { logs.emplace_back(text); });
    platform::Random::seed(seed());
    prefs = std::make_unique<platform::Prefs>(prefsPath);
    platform::Prefs::setCurrent(prefs.get());
    preparePrefs(*prefs);
    engine = std::make_unique<platform::Engine>();
    scene = app::buildGame(*engine);
  }

  // Ends the game, then its store (whose writer finishes a write under way), and puts the log,
  // the events and the queues back as they were.
  void TearDown() override {
    engine.reset();
    platform::Prefs::setCurrent(nullptr);
    prefs.reset();
    if (m_listener) platform::Log::removeListener(m_listener);
    platform::Log::setQuiet(false);
    platform::Events::keepInMemory(false);
    HTTPTaskQueue::TaskQueueTable::Instance().Abort();
  }

  virtual std::uint64_t seed() const { return 7; }
  // Called with the new store before the game reads it.
  virtual void preparePrefs(platform::Prefs&) {}

  GameManager& gm() { return *scene.gameManager; }
  UIManager& ui() { return *scene.ui; }
  void press(const std::string& control) { pressAsAPerson(*engine, control); }
  void ticks(int n) {
    for (int i = 0; i < n; ++i) engine->tick();
  }

  servicetest::TempDir temp;
  const std::filesystem::path dir = temp.path();
  const std::string prefsPath = (dir / "prefs").string();
  std::unique_ptr<platform::Prefs> prefs;
  std::unique_ptr<platform::Engine> engine;
  app::GameScene scene;
  std::vector<std::string> logs;

 private:
  int m_listener = 0;
};

// The game with no settings (no service, no ads configured), its first tick run: the main menu
// shows and the templates are loaded.
class StartedGameFixture : public GameFixture {
 protected:
  void SetUp() override {
    platform::Config::setCurrent(platform::Config::empty("ORBIT_HOP_TEST_UNSET_"));
    startGame();
    engine->tick();
  }
};

}  // namespace testsupport
