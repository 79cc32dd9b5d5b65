/*
 * Drives a scene, its input and the configuration reader through small scenarios, with no window
 * or real device. Each scene or input test builds its own Engine, so nothing carries over between
 * them. Input is first queued, and engine.tick() then acts on it; callbacks count the presses that
 * reached a control, and pointerWentDown() tells whether the last tick left a tap for the game.
 * Time passes in ticks, which is why the tests on delays count loops instead of sleeping.
 */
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
  // The inner call creates "content" under the panel and the outer one hangs the grid below it,
  // which gives the path content/grid looked up next.
  auto& grid = engine.scene().create("grid", &engine.scene().create("content", &panel));
  EXPECT_EQ(panel.find("content/grid"), &grid);
  EXPECT_EQ(panel.find("content/none"), nullptr);
  const ObjectRef ref = grid.ref();
  engine.scene().destroy(panel);
  // The handle is asked before any tick: destroying the panel must show at once, even for an
  // object two levels below it. The child list and the object count are checked after the tick.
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
  // The parent's scale applies to the offset: 100 * 0.01 = 1 and 250 * 0.01 = 2.5.
  EXPECT_FLOAT_EQ(planet.worldPosition().x, 1.0f);
  EXPECT_FLOAT_EQ(planet.worldPosition().y, 2.5f);
  // The way back divides by the scale: -3 / 0.01 = -300 in local units.
  planet.setWorldPosition({-3, 0, 0});
  EXPECT_FLOAT_EQ(planet.localPosition.x, -300.0f);
}

TEST(Input, APressOnAVisibleControlIsNotATap) {
  Engine engine;
  auto& button = engine.scene().create("button");
  button.localPosition = {0, -100, 0};
  int pressed = 0;
  button.addComponent<Control>("start", Vec2{200, 80}, [&] { ++pressed; });

  // This point is 10 units off the button's position on both axes, well within its 200 by 80 size.
  // The later one at y = 300 is 400 units away and so counts as a tap.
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
  // The same point that pressed the button before now goes through to the game as a tap.
  EXPECT_TRUE(engine.input().pointerWentDown());
  // With nothing new queued, the tap is gone one tick later, so the game sees it once.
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
  // The same Config object gives the new value, so the environment is consulted when a value is
  // read, not when the text is parsed. The variable's name is the prefix plus the key, with the
  // dot of ads.fill_rate written as an underscore.
  EXPECT_EQ(c.string("AppID", ""), "A2");
  EXPECT_DOUBLE_EQ(c.number("ads.fill_rate", 1), 0.0);
  ::setenv("ORBIT_TEST_port", "eight", 1);
  // An override that is no number is an error; it falls back neither to the file's 8 nor to the
  // default 0.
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
  // Being modal is what makes it swallow input; its own callback does nothing.
  blocker.modal = true;
  auto& skipButton = engine.scene().create("skip", &overlay);
  skipButton.localPosition = {200, 400, 0};
  skipButton.addComponent<Control>("ad-skip", Vec2{100, 50}, [&] { ++skip; });

  // Three routes are tried in one tick: a bare tap, a press by name and a press by point. None may
  // reach the button or the game.
  engine.input().queueTap();
  engine.input().queuePress("restart");
  engine.input().queuePointerDown({0, 0});
  engine.tick();
  EXPECT_FALSE(engine.input().pointerWentDown());
  EXPECT_EQ(underneath, 0);

  engine.input().queuePointerDown({200, 400});
  engine.input().queuePress("ad-skip");
  engine.tick();
  // The press by point and the press by name each count, hence 2 from a single tick. The skip
  // button belongs to the overlay, so the modal control does not block it.
  EXPECT_EQ(skip, 2);

  // Hiding the parent takes the modal control out of play along with it.
  overlay.setActive(false);
  engine.input().queueTap();
  engine.input().queuePress("restart");
  engine.tick();
  EXPECT_TRUE(engine.input().pointerWentDown());
  EXPECT_EQ(underneath, 1);
}

// A panel opened after input was taken ignores presses for half a second, whatever the age of the
// input: by point, by name and by key, while its buttons ease in; on the tick after that it answers.
TEST(Input, APanelOpenedAfterInputIgnoresPressesWhileItEasesIn) {
  struct Case {
    const char* name;
    int idleTicksBeforeOpening;  // how old the last input is when the panel opens
    void (*press)(Input&);
  } const cases[] = {
      {"fresh click", 0, [](Input& in) { in.queuePointerDown({0, 0}); }},
      {"click long after the last input", 200, [](Input& in) { in.queuePointerDown({0, 0}); }},
      {"scripted press", 40, [](Input& in) { in.queuePress("yes"); }},
      {"space bar", 3, [](Input& in) { in.queueKey(Key::Main); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Engine engine;
    int pressed = 0;
    auto& panel = engine.scene().create("panel");
    auto& yes = panel.addComponent<Control>("yes", Vec2{200, 80}, [&] { ++pressed; });
    // A primary control answers Key::Main, which the space bar case relies on.
    yes.primary = true;
    panel.setActive(false);
    // The guard depends on input having come before the panel opens; a control shown with no
    // earlier input answers at once, as the launch test below checks.
    engine.input().queueTap();  // the run's last tap
    engine.tick();
    for (int i = 0; i < c.idleTicksBeforeOpening; ++i) engine.tick();
    panel.setActive(true);
    // A press is tried on each guarded tick, so the loop also shows that ignored presses do not
    // prolong the guard.
    for (int t = 1; t <= Input::kPressGuardTicks; ++t) {
      EXPECT_TRUE(engine.input().guarded(yes)) << "tick " << t;
      c.press(engine.input());
      engine.tick();
      EXPECT_LT(yes.easedIn(), 1.0f) << "tick " << t;
    }
    EXPECT_EQ(pressed, 0);
    EXPECT_FALSE(engine.input().pointerWentDown());  // an ignored press is no tap either
    EXPECT_FALSE(engine.input().guarded(yes));
    c.press(engine.input());
    engine.tick();
    EXPECT_EQ(pressed, 1);
    EXPECT_FLOAT_EQ(yes.easedIn(), 1.0f);
  }
}

TEST(Input, TheMenuShownAtLaunchTakesTheFirstPressAtOnce) {
  Engine engine;
  int pressed = 0;
  auto& start = engine.scene().create("start").addComponent<Control>("start", Vec2{200, 80}, [&] { ++pressed; });
  // One tick without any input is enough for the control to be unguarded and fully eased in.
  engine.tick();
  EXPECT_FALSE(engine.input().guarded(start));
  EXPECT_FLOAT_EQ(start.easedIn(), 1.0f);
  engine.input().queuePress("start");
  engine.tick();
  EXPECT_EQ(pressed, 1);
  // A tap elsewhere later does not make the menu, open all along, wait again.
  engine.input().queueTap();
  engine.tick();
  EXPECT_FALSE(engine.input().guarded(start));
}

TEST(Input, AfterAQuietControlNoTapReachesTheGameForAQuarterSecond) {
  Engine engine;
  auto& resume = engine.scene().create("resume").addComponent<Control>("resume", Vec2{200, 80}, [] {});
  resume.primary = true;
  // At 60 ticks a second, 15 ticks are the quarter second.
  resume.tapQuietTicks = 15;
  engine.tick();
  engine.input().queueKey(Key::Main);  // presses Resume...
  engine.tick();
  // The quiet time has to outlast the control that asked for it, since the panel is hidden before
  // the first quiet tick.
  resume.gameObject().setActive(false);  // ...which closes its panel
  for (int t = 1; t <= 15; ++t) {
    engine.input().queueKey(Key::Main);
    engine.input().queuePointerDown({0, 300});
    engine.tick();
    EXPECT_FALSE(engine.input().pointerWentDown()) << t << " ticks after Resume";
  }
  // The sixteenth tick after the press is the first on which a tap gets through.
  engine.input().queueKey(Key::Main);
  engine.tick();
  EXPECT_TRUE(engine.input().pointerWentDown());
}
