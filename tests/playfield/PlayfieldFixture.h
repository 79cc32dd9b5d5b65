#pragma once
// A real engine with the playfield part of the scene and the game manager and UI manager it talks
// to: menus as plain objects, the three texts, a preference store in a scratch file. The random
// draws are seeded, so that every case meets the same course on every run: with a course drawn
// afresh, a planet now and then comes up where the ball waits and catches it at once.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "TempDir.h"
#include "app/scene/PlayfieldScene.h"
#include "game/GameManager.h"
#include "game/UIManager.h"
#include "platform/Engine.h"
#include "platform/Events.h"
#include "platform/Random.h"
#include "platform/Ui.h"
#include "platform/storage/Prefs.h"
#include "playfield/circleBall.h"

class PlayfieldFixture : public ::testing::Test {
 protected:
  PlayfieldFixture() : prefsPath(scratch.path() / "prefs"), prefs(prefsPath.string()) {
    platform::Prefs::setCurrent(&prefs);
    platform::Events::keepInMemory(true);
    platform::Random::seed(7);
    auto& scene = engine.scene();
    objects = buildPlayfield(engine);
    auto& managers = scene.create("managers");
    auto& canvas = scene.create("canvas");
    auto& ui = managers.addComponent<UIManager>();
    ui.MainMenu = &scene.create("MainMenu", &canvas);
    ui.RestartMenu = &scene.create("RestartMenu", &canvas);
    ui.DiamondContinuePanel = &scene.create("DiamondContinuePanel", &canvas);
    ui.ADContinuePanel = &scene.create("ADContinuePanel", &canvas);
    ui.currentText = &scene.create("currentText", &canvas).addComponent<platform::Text>("", platform::Color{}, 30);
    ui.highScoreText = &scene.create("highScoreText", &canvas).addComponent<platform::Text>("", platform::Color{}, 30);
    ui.diamondText = &scene.create("diamondText", &canvas).addComponent<platform::Text>("", platform::Color{}, 30);
    gm = &managers.addComponent<GameManager>();
    gm->player = objects.player;
    engine.tick();  // wake and start everything, as the first frame does
  }
  ~PlayfieldFixture() override {
    platform::Events::keepInMemory(false);
    platform::Prefs::setCurrent(nullptr);
  }

  circleBall& ball() { return *objects.player->getComponent<circleBall>(); }
  void ticks(int n) {
    for (int i = 0; i < n; ++i) engine.tick();
  }

  // Members end in reverse order: the store's writer has ended (a queued write done) before the
  // folder goes with the file.
  servicetest::TempDir scratch;
  std::filesystem::path prefsPath;
  platform::Prefs prefs;
  platform::Engine engine;
  PlayfieldObjects objects{};
  GameManager* gm = nullptr;
};
