/*
 * Builds a whole game for each test and takes it down again, so that every test starts from the
 * same global state: configuration, task queues, event memory, random seed and current store.
 * SetUp readies these before buildGame runs, and TearDown starts with the engine, which was built
 * last.
 */
#pragma once
// The real game scene on a real engine, with its preference store in a fresh temporary folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "PressAsAPerson.h"
#include "app/scene/GameScene.h"
#include "game/GameManager.h"
#include "game/UIManager.h"
#include "platform/Engine.h"
#include "platform/Events.h"
#include "platform/Random.h"
#include "platform/core/Config.h"
#include "platform/storage/Prefs.h"
#include "tasks/TaskQueueTable.h"

class GameFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // Test name and process id keep runs side by side apart; the removal that follows clears what
    // an ended process with the same id left behind.
    dir = std::filesystem::temp_directory_path() /
          ("orbit-game-" + std::string(info->name()) + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    platform::Config::setCurrent(platform::Config::empty("ORBIT_HOP_TEST_UNSET_"));
    HTTPTaskQueue::TaskQueueTable::Instance().Abort();
    platform::Events::keepInMemory(true);
    platform::Random::seed(seed());
    prefs = std::make_unique<platform::Prefs>((dir / "prefs").string());
    platform::Prefs::setCurrent(prefs.get());
    preparePrefs(*prefs);
    engine = std::make_unique<platform::Engine>();
    scene = app::buildGame(*engine);
    engine->tick();  // start-ups: the main menu shows, the templates are loaded
  }

  void TearDown() override {
    // The engine goes while the store is still alive and current, because its objects were built
    // against that store.
    engine.reset();
    platform::Prefs::setCurrent(nullptr);
    prefs.reset();  // its writer ends (finishing a write under way) before the folder goes
    platform::Events::keepInMemory(false);
    HTTPTaskQueue::TaskQueueTable::Instance().Abort();
    std::filesystem::remove_all(dir);
  }

  virtual std::uint64_t seed() const { return 7; }
  // Called once the store is current but before the engine exists, so values written here are in
  // place when the game is built.
  virtual void preparePrefs(platform::Prefs&) {}

  GameManager& gm() { return *scene.gameManager; }
  UIManager& ui() { return *scene.ui; }
  void press(const std::string& control) { testsupport::pressAsAPerson(*engine, control); }
  void ticks(int n) {
    for (int i = 0; i < n; ++i) engine->tick();
  }

  std::filesystem::path dir;
  std::unique_ptr<platform::Prefs> prefs;
  std::unique_ptr<platform::Engine> engine;
  app::GameScene scene;
};
