#pragma once
// The real game scene on a real engine, its preference store in a temporary file, with the log
// lines and events kept for the case to read; the queues are emptied before and after.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "TempDir.h"
#include "app/scene/GameScene.h"
#include "platform/Engine.h"
#include "platform/storage/Prefs.h"

namespace onlinetest {

class GameFixture : public ::testing::Test {
 protected:
  // Builds the game on the settings current now; nothing has ticked yet.
  void startGame();
  // Ends the game, then its store (whose writer finishes a write under way), and puts the log,
  // the events and the queues back as they were.
  void TearDown() override;

  servicetest::TempDir temp;
  std::string prefsPath;
  std::unique_ptr<platform::Prefs> prefs;
  std::unique_ptr<platform::Engine> engine;
  app::GameScene scene;
  std::vector<std::string> logs;

 private:
  int m_listener = 0;
};

}  // namespace onlinetest
