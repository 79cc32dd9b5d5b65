#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/Engine.h"
#include "platform/Input.h"
#include "platform/core/Config.h"

using namespace platform;

TEST(Scene, HandlesTellWhenTheirObjectIsGone) {
  Engine engine;
  auto& root = engine.scene().create("root");
  auto& panel = engine.scene().create("panel", &root);
  auto& grid = engine.scene().create("grid", &engine.scene().create("content", &panel));
  EXPECT_EQ(panel.find("content/grid"), &grid);
  EXPECT_EQ(panel.find("content/none"), nullptr);
  const ObjectRef ref = grid.ref();
  engine.scene().destroy(panel);
  EXPECT_FALSE(ref.exists());
  engine.tick();
  EXPECT_TRUE(root.children().empty());
  EXPECT_EQ(engine.scene().objects().size(), 1u);
}

TEST(Scene, WorldPositionFollowsParentScale) {
  Engine engine;
  auto& root = engine.scene().create("stellaRoot");
  root.localScale = {0.01f, 0.01f, 0.01f};
  auto& planet = engine.scene().create("planet", &root);
  planet.localPosition = {100, 250, 0};
  EXPECT_FLOAT_EQ(planet.worldPosition().x, 1.0f);
  EXPECT_FLOAT_EQ(planet.worldPosition().y, 2.5f);
  planet.setWorldPosition({-3, 0, 0});
  EXPECT_FLOAT_EQ(planet.localPosition.x, -300.0f);
}

TEST(Input, APressOnAVisibleControlIsNotATap) {
  Engine engine;
  auto& button = engine.scene().create("button");
  button.localPosition = {0, -100, 0};
  int pressed = 0;
  button.addComponent<Control>("start", Vec2{200, 80}, [&] { ++pressed; });

  engine.input().queuePointerDown({10, -110});
  engine.tick();
  EXPECT_EQ(pressed, 1);
  EXPECT_FALSE(engine.input().pointerWentDown());

  engine.input().queuePointerDown({10, 300});
  engine.tick();
  EXPECT_TRUE(engine.input().pointerWentDown());

  button.setActive(false);  // hidden controls take nothing, by point or by name
  engine.input().queuePointerDown({10, -110});
  engine.input().queuePress("start");
  engine.tick();
  EXPECT_EQ(pressed, 1);
  EXPECT_TRUE(engine.input().pointerWentDown());
  engine.tick();
  EXPECT_FALSE(engine.input().pointerWentDown());
}

TEST(Config, ReadsTomlWithEnvironmentOverrides) {
  const Config c = Config::fromText("AppID = \"A1\"\nport = 8\n[ads]\nfill_rate = 0.5\n", "ORBIT_TEST_");
  EXPECT_EQ(c.string("AppID", ""), "A1");
  EXPECT_EQ(c.integer("port", 0), 8);
  EXPECT_DOUBLE_EQ(c.number("ads.fill_rate", 1), 0.5);
  EXPECT_EQ(c.string("missing", "d"), "d");
  ::setenv("ORBIT_TEST_AppID", "A2", 1);
  ::setenv("ORBIT_TEST_ads_fill_rate", "0", 1);
  EXPECT_EQ(c.string("AppID", ""), "A2");
  EXPECT_DOUBLE_EQ(c.number("ads.fill_rate", 1), 0.0);
  ::setenv("ORBIT_TEST_port", "eight", 1);
  EXPECT_THROW(c.integer("port", 0), ConfigError);
  ::unsetenv("ORBIT_TEST_AppID");
  ::unsetenv("ORBIT_TEST_ads_fill_rate");
  ::unsetenv("ORBIT_TEST_port");
  EXPECT_THROW(Config::fromText("= broken", "X_"), ConfigError);
  EXPECT_THROW(Config::load("/nonexistent/file.toml", "X_"), ConfigError);
}

TEST(Input, AVisibleModalOverlaySwallowsEverythingOutsideIt) {
  Engine engine;
  int underneath = 0, skip = 0;
  auto& button = engine.scene().create("button");
  button.addComponent<Control>("restart", Vec2{200, 80}, [&] { ++underneath; });
  auto& overlay = engine.scene().create("video");
  auto& backdrop = engine.scene().create("backdrop", &overlay);
  auto& blocker = backdrop.addComponent<Control>("ad-video", Vec2{540, 960}, [] {});
  blocker.modal = true;
  auto& skipButton = engine.scene().create("skip", &overlay);
  skipButton.localPosition = {200, 400, 0};
  skipButton.addComponent<Control>("ad-skip", Vec2{100, 50}, [&] { ++skip; });

  engine.input().queueTap();
  engine.input().queuePress("restart");
  engine.input().queuePointerDown({0, 0});
  engine.tick();
  EXPECT_FALSE(engine.input().pointerWentDown());
  EXPECT_EQ(underneath, 0);

  engine.input().queuePointerDown({200, 400});
  engine.input().queuePress("ad-skip");
  engine.tick();
  EXPECT_EQ(skip, 2);

  overlay.setActive(false);
  engine.input().queueTap();
  engine.input().queuePress("restart");
  engine.tick();
  EXPECT_TRUE(engine.input().pointerWentDown());
  EXPECT_EQ(underneath, 1);
}
