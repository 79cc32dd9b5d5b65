// The run: score and high score, continuing, restarting, and which menu or panel shows when.
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "BoundedWait.h"
#include "GameFixture.h"
#include "game/RunRecord.h"
#include "online/Outbox.h"
#include "ads/AdManager.h"
#include "platform/Ui.h"
#include "game/Set60Fps.h"
#include "tasks/TaskQueue.h"
#include "platform/Camera.h"
#include "playfield/Stella.h"
#include "playfield/StellaSpawner.h"
#include "playfield/circleBall.h"

using platform::GameObject;

namespace {

// The four flags are compared as one value, so a test that expects one menu also proves the other
// three hidden. The stream operator lets a failed comparison print them by name.
struct Shown {
  bool main, restart, diamond, ad;
  bool operator==(const Shown&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Shown& s) {
  return os << "{main " << s.main << ", restart " << s.restart << ", diamond " << s.diamond << ", ad " << s.ad << "}";
}

}  // namespace

class GameFlowTest : public testsupport::StartedGameFixture {
 protected:
  Shown shown() {
    return {ui().MainMenu->activeSelf(), ui().RestartMenu->activeSelf(), ui().DiamondContinuePanel->activeSelf(),
            ui().ADContinuePanel->activeSelf()};
  }
  // A planet of the running course moved to height y, landed on.
  void landAt(float y, float x = 0) {
    // Takes the oldest planet handed out, so a run must have started or the queue is empty. Calls
    // in a row move the same planet, and the landing is reported straight to the game manager
    // without the ball touching anything.
    GameObject* planet = StellaSpawner::Instance().Handed().front().get();
    planet->localPosition = {x, y, 0};
    gm().activeStella = planet->ref();
    gm().UpdateHighScore();
  }
  void loseRun() {
    // The tick after the death lets the restart menu appear before a test looks at the menus or
    // presses a button on them.
    gm().PlayerIsDead();
    engine->tick();
  }
};

TEST_F(GameFlowTest, AtLaunchOnlyTheMainMenuShowsAndTheFrameRateIs60) {
  EXPECT_EQ(shown(), (Shown{true, false, false, false}));
  EXPECT_EQ(engine->targetFrameRate(), 60);
  EXPECT_FALSE(gm().isPlaying);
  EXPECT_FALSE(gm().player->activeSelf());
  EXPECT_NE(gm().stellaPrefab, nullptr);
  EXPECT_NE(gm().diamondPrefab, nullptr);
  EXPECT_EQ(gm().stellaRoot, engine->scene().find("stellaRoot"));
}

TEST_F(GameFlowTest, Set60FpsAsksFor60WhateverWasSetBefore) {
  // Starts from another rate, since the game's launch has already set 60 and the check would pass
  // without the component doing anything. The component acts on the tick after it is added.
  engine->setTargetFrameRate(144);
  engine->scene().create("late").addComponent<Set60Fps>();
  engine->tick();
  EXPECT_EQ(engine->targetFrameRate(), 60);
}

TEST_F(GameFlowTest, LandingsUpdateTheScoreTheStoredBestAndTheCourse) {
  struct Case {
    const char* what;
    int storedBest;
    int previousScore;  // the score of the landing before
    float y;
    int best;          // stored and shown afterwards
    bool morePlanets;  // one more course-generator routine started
    int score;
    // An upload is expected exactly when the landing changes the stored best, so equal or lower
    // scores send nothing.
    bool upload() const { return best != storedBest; }
  };
  // Scores are heights rounded up: 150.3 gives 151 and beats a best of 150, while 150.0 gives 150
  // and does not. Another planet is asked for only when the landing is more than 10 above the one
  // before: from 100, a landing at 110 is not enough and 110.5 is.
  const Case cases[] = {
      {"equal to the best leaves it", 150, 0, 150.0f, 150, true, 150},
      {"a fraction above raises it to the next metre", 150, 0, 150.3f, 151, true, 151},
      {"first landing at the origin", 0, 0, 0.0f, 0, false, 0},
      {"exactly 10 above the last asks for no planet", 500, 100, 110.0f, 500, false, 110},
      {"just over 10 above asks for one", 500, 100, 110.5f, 500, true, 111},
      {"a lower planet lowers the score", 500, 300, 120.0f, 500, false, 120},
      {"again on the same planet", 500, 300, 300.0f, 500, false, 300},
  };
  press("start");
  // Lets the routines of the starting course finish, so they do not end in the middle of a case
  // and upset its count.
  engine->tick();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Stored before and again after the preparing landing, so that the landing under test starts
    // from storedBest whatever the first one did to it.
    prefs->setInt("HIGHSCORE", c.storedBest);
    landAt(static_cast<float>(c.previousScore));
    prefs->setInt("HIGHSCORE", c.storedBest);
    // Read after the preparing landing, which may have started a routine of its own; only the
    // difference made by the second landing counts.
    const std::size_t routines = engine->routines().running();
    // Every job queued by the landing either waits or has started (and maybe finished at once).
    HTTPTaskQueue::TaskQueue& jobs = HTTPTaskQueue::TaskQueue::Default();
    std::size_t started = 0;
    const int token = jobs.TaskStarting.subscribe([&](HTTPTaskQueue::Task&, std::any&) { ++started; });
    // Waiting and started jobs are added up because a job can leave the queue before it is
    // counted. With none waiting before, one upload gives 1 + 0 if it still waits and 0 + 1 if it
    // has started; an older job that starts meanwhile leaves the sum unchanged.
    const std::size_t waiting = jobs.Waiting();
    landAt(c.y);
    jobs.TaskStarting.unsubscribe(token);
    // The best's score goes up at once; the record of the runs that reached it waits beside it in the
    // outbox until the service holds the score.
    EXPECT_EQ(jobs.Waiting() + started - waiting, c.upload() ? 1u : 0u) << "uploads of the best";
    if (c.upload()) {
      const std::optional<Outbox::Run> run = Outbox::RunRecord();
      ASSERT_TRUE(run);
      EXPECT_EQ(run->best, c.best);
      // The matching seed ties the stored record to the run being played, not to an earlier one.
      EXPECT_EQ(RunRecord::decode(run->record).seed, gm().runRecorder.record().seed);
    }
    EXPECT_EQ(prefs->getInt("HIGHSCORE", -1), c.best);
    EXPECT_EQ(engine->routines().running() - routines, c.morePlanets ? 1u : 0u);
    EXPECT_EQ(gm().currentScore(), c.score);
    EXPECT_EQ(ui().currentText->text, std::to_string(c.score) + " m");
    EXPECT_EQ(ui().highScoreText->text, std::to_string(c.best) + " m");
    engine->tick();
  }
  // The one raised best reaches the disk by the store's writer, with its place in the outbox, without
  // the landing's tick waiting for it (a landing writes nothing itself).
  int onDisk = -1;
  // Each try opens the file afresh with a second store, so the value comes from disk and not from
  // the memory of the running one. The file may not exist yet, and onDisk keeps the last value
  // read so that a time-out can print it.
  EXPECT_TRUE(testsupport::waitUntil([&] {
    if (!std::filesystem::exists(dir / "prefs")) return false;
    onDisk = platform::Prefs((dir / "prefs").string()).getInt(Outbox::kBestKey, -1);
    return onDisk == 151;
  })) << onDisk;
}

TEST_F(GameFlowTest, ALandingWithNoActivePlanetChangesNothing) {
  press("start");
  prefs->setInt("HIGHSCORE", 42);
  const std::string current = ui().currentText->text, best = ui().highScoreText->text;
  // An empty reference stands for a planet that is gone by the time the landing is handled. The
  // landing must then return without touching texts, store or course.
  gm().activeStella.reset();
  gm().UpdateHighScore();
  EXPECT_EQ(ui().currentText->text, current);
  EXPECT_EQ(ui().highScoreText->text, best);
  EXPECT_EQ(prefs->getInt("HIGHSCORE", 0), 42);
  EXPECT_EQ(engine->routines().running(), 0u) << "no planet asked for";
}

TEST_F(GameFlowTest, LandingAndLossAreReported) {
  press("start");
  engine->tick();
  // The event carries the height as it was and the score rounded up, 250.5 and 251. The searches
  // include neighbouring fields, so the order of the fields is tested too.
  landAt(250.5f);
  loseRun();
  const std::string& events = platform::Events::memory();
  EXPECT_NE(events.find("\"event\":\"run-started\""), std::string::npos);
  EXPECT_NE(events.find("\"event\":\"landing\",\"y\":250.5,\"score\":251"), std::string::npos) << events;
  EXPECT_NE(events.find("\"event\":\"loss\",\"score\":251"), std::string::npos) << events;
  EXPECT_NE(events.find("\"event\":\"menu\",\"name\":\"RestartMenu\",\"shown\":true"), std::string::npos);
}

TEST_F(GameFlowTest, ContinueOpensTheOfferTheStoredDiamondsAllow) {
  for (const int diamonds : {0, 1, 3}) {
    SCOPED_TRACE("diamonds " + std::to_string(diamonds));
    prefs->setInt("DIAMOND", diamonds);
    // Only the first round starts from the main menu; later rounds are already playing, because
    // each one ends with a restart.
    if (!gm().isPlaying && !ui().played()) press("start");
    loseRun();
    EXPECT_EQ(shown(), (Shown{false, true, false, false}));
    press("continue");
    // One diamond is enough for the diamond offer; the video offer is for a count of zero.
    if (diamonds >= 1) {
      EXPECT_EQ(shown(), (Shown{false, false, true, false}));
      press("diamond-no");
    } else {
      EXPECT_EQ(shown(), (Shown{false, false, false, true}));
      press("ad-no");
    }
    // Refusing shows the restart menu again; the other offer is not touched.
    EXPECT_EQ(shown(), (Shown{false, true, false, false}));
    press("restart");
    EXPECT_EQ(shown(), (Shown{false, false, false, false}));
    EXPECT_TRUE(gm().isPlaying);
  }
}

TEST_F(GameFlowTest, ADiamondContinuePutsTheBallOverTheLastPlanetAndStoresTheSpendAtOnce) {
  prefs->setInt("DIAMOND", 1);
  press("start");
  GameObject* planet = gm().lastOne();  // not the planet the ball falls on
  planet->localPosition = {-120, 400, 0};
  gm().activeStella = planet->ref();
  gm().UpdateHighScore();
  const float size = planet->getComponent<Stella>()->size;
  loseRun();
  // A speed other than zero, so that the zero checked below must come from the continue itself.
  gm().player->getComponent<circleBall>()->velocity = {7, -9};
  press("continue");
  // Called directly instead of pressing the button: a press runs a tick, which would move the ball
  // before its exact position is compared.
  gm().ContinueWithDiamond();
  EXPECT_EQ(ui().diamondText->text, "0");
  EXPECT_EQ(prefs->getInt("DIAMOND", -1), 0) << "the spend is stored before any reply";
  // The store writes in the background, so the file is read only after the writer has caught up.
  // The value in memory was already checked above.
  ASSERT_TRUE(prefs->waitForWrites(std::chrono::seconds(30))) << "the store's writer did not write the spend";
  EXPECT_EQ(platform::Prefs(prefs->path()).getInt("DIAMOND", -1), 0) << "and written to disk";
  EXPECT_TRUE(gm().isPlaying);
  EXPECT_EQ(shown(), (Shown{false, false, false, false}));
  EXPECT_EQ(gm().activeStella.get(), planet);
  // The ball is put 10 above the planet's upper edge: for a size of 100 that is 400 + 50 + 10 =
  // 460.
  EXPECT_EQ(gm().player->localPosition, (platform::Vec3{-120, 400 + size * 0.5f + 10, 0}));
  EXPECT_EQ(gm().player->getComponent<circleBall>()->velocity, (platform::Vec2{0, 0}));
  const std::string& events = platform::Events::memory();
  EXPECT_NE(events.find("\"event\":\"diamonds\",\"count\":0"), std::string::npos);
  EXPECT_NE(events.find("\"event\":\"continue\",\"how\":\"diamond\""), std::string::npos);
}

TEST_F(GameFlowTest, ContinueWithDiamondAndNoneLeftGoesBackToTheRestartMenu) {
  prefs->setInt("DIAMOND", 1);
  press("start");
  loseRun();
  press("continue");
  // The offer is already open when the count drops, so this shows that the count is looked at
  // again on "yes" and not only when the offer opens.
  prefs->setInt("DIAMOND", 0);  // spent meanwhile, as a reply of the service may say
  press("diamond-yes");
  EXPECT_EQ(shown(), (Shown{false, true, false, false}));
  EXPECT_FALSE(gm().isPlaying);
}

TEST_F(GameFlowTest, RestartPutsBallAndCameraBackAtTheStart) {
  press("start");
  ticks(5);
  landAt(700);
  GameObject& camera = platform::Camera::main(engine->scene())->gameObject();
  // Moved away by hand, so that finding it at the start position later proves that the restart put
  // it back.
  camera.setWorldPosition({0, 6, -10});
  loseRun();
  press("restart");
  EXPECT_EQ(platform::Events::memory().find("\"event\":\"restart\"") != std::string::npos, true);
  const std::deque<platform::ObjectRef>& planets = StellaSpawner::Instance().Handed();
  EXPECT_EQ(planets.front()->localPosition, (platform::Vec3{0, 0, 0}));
  EXPECT_EQ(gm().stellaIndex(), 3);
  // The ball falls from (0, 100) once play is on: the tick of the press moved it one step.
  const platform::Vec2 v = gm().player->getComponent<circleBall>()->velocity;
  EXPECT_FLOAT_EQ(gm().player->localPosition.x, 0);
  // One step adds the velocity once to the position, so taking it off again gives the starting
  // height. With a speed of -2 the ball would stand at 98, and 98 + 2 = 100.
  EXPECT_FLOAT_EQ(gm().player->localPosition.y - v.y, 100);
  EXPECT_EQ(camera.worldPosition(), (platform::Vec3{0, 0, -10}));
}

TEST_F(GameFlowTest, ClosingTheLeaderboardReturnsToTheMenuItCameFrom) {
  // The first pass closes the panel before any run and expects the main menu; the second comes
  // from a lost run and expects the restart menu.
  for (const bool played : {false, true}) {
    SCOPED_TRACE(played ? "after a run" : "before any run");
    if (played) {
      press("start");
      loseRun();
    }
    ui().OpenRankPanel(-1);
    EXPECT_EQ(shown(), (Shown{false, false, false, false}));
    GameObject* panel = ui().openRankPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->parent(), &ui().gameObject());
    ASSERT_NE(panel->find("content/grid"), nullptr);
    EXPECT_NE(panel->find("myName")->getComponent<platform::Text>(), nullptr);
    EXPECT_NE(panel->find("score")->getComponent<platform::Text>(), nullptr);
    // Closing destroys the panel, so the plain pointer must not be used afterwards; the reference
    // can still be asked whether its object exists.
    const platform::ObjectRef panelRef = panel->ref();
    press("leaderboard-close");
    EXPECT_FALSE(panelRef.exists());
    EXPECT_EQ(ui().openRankPanel(), nullptr);
    EXPECT_EQ(shown(), (Shown{!played, played, false, false}));
  }
}

TEST_F(GameFlowTest, TheLeaderboardPanelSitsAtTheOriginWithScaleOneAndReplacesAnOpenOne) {
  // The template has an odd position and scale on purpose: values left over from it would show in
  // the checks, where a template already at the origin would hide them.
  engine->assets().addTemplate("Prefabs/oddPanel", "RankPanel", [](GameObject& o) {
    o.localPosition = {40, -30, 2};
    o.localScale = {2, 3, 1};
  });
  ui().rankPanelPrefab = engine->assets().loadTemplate("Prefabs/oddPanel");
  ui().OpenRankPanel(3);
  GameObject* first = ui().openRankPanel();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->localPosition, (platform::Vec3{0, 0, 0}));
  EXPECT_EQ(first->localScale, (platform::Vec3{1, 1, 1}));
  const platform::ObjectRef firstRef = first->ref();
  // Opened again without closing, so the first panel has to be removed by the second opening.
  ui().OpenRankPanel(3);
  EXPECT_FALSE(firstRef.exists()) << "one panel on screen at a time";
  ui().CloseRankPanel();
  EXPECT_EQ(ui().openRankPanel(), nullptr);
  EXPECT_EQ(shown(), (Shown{true, false, false, false}));

  // With no template both menus hide and nothing opens.
  ui().rankPanelPrefab = nullptr;
  ui().OpenRankPanel(-1);
  EXPECT_EQ(ui().openRankPanel(), nullptr);
  EXPECT_EQ(shown(), (Shown{false, false, false, false}));
}

TEST_F(GameFlowTest, RankRowTemplateHasItsThreeTexts) {
  const platform::ObjectTemplate* row = engine->assets().loadTemplate(app::kRankItemPath);
  ASSERT_NE(row, nullptr);
  GameObject& o = platform::Assets::instantiate(engine->scene(), *row, nullptr);
  for (const char* child : {"no", "name", "result"}) EXPECT_NE(o.find(child)->getComponent<platform::Text>(), nullptr) << child;
}

TEST_F(GameFlowTest, EveryControlOfTheContractIsInTheSceneWhereItBelongs) {
  // "sound" and "leaderboard" belong to more than one menu, so each button is looked up below its
  // own menu and not in the whole scene.
  const struct {
    const char* menu;
    std::vector<std::string> controls;
  } menus[] = {{"MainMenu", {"start", "leaderboard", "quit", "sound"}},
               {"PausePanel", {"resume", "sound"}},
               {"RestartMenu", {"restart", "continue", "leaderboard"}},
               {"DiamondContinuePanel", {"diamond-yes", "diamond-no"}},
               {"ADContinuePanel", {"ad-yes", "ad-no"}}};
  for (const auto& m : menus) {
    GameObject* menu = nullptr;
    // Goes through all objects without asking whether they are active, so menus hidden at launch
    // are found as well.
    for (const auto& o : engine->scene().objects())
      if (o->name() == m.menu) menu = o.get();
    ASSERT_NE(menu, nullptr) << m.menu;
    EXPECT_NE(menu->getComponent<platform::Backdrop>(), nullptr);
    for (const std::string& name : m.controls) {
      GameObject* button = menu->find(name + "Button");
      ASSERT_NE(button, nullptr) << name;
      EXPECT_EQ(button->getComponent<platform::Control>()->controlName(), name);
      EXPECT_EQ(button->getComponent<platform::Image>()->shape, platform::Shape::RoundedRect);
      EXPECT_NE(button->find("label")->getComponent<platform::Text>(), nullptr);
    }
  }
}

TEST_F(GameFlowTest, TheQuitControlEndsTheGame) {
  EXPECT_FALSE(engine->quitRequested());
  press("quit");
  EXPECT_TRUE(engine->quitRequested());
}

TEST(GameSingletons, AreClearedWhenTheirComponentsGo) {
  platform::Config::setCurrent(platform::Config::empty("ORBIT_HOP_TEST_UNSET_"));
  // The second round shows that the pointers, once cleared, are set again by a new game in the
  // same process. After the reset only the static pointers are looked at, since those in the scene
  // struct point to destroyed components.
  for (int i = 0; i < 2; ++i) {
    auto engine = std::make_unique<platform::Engine>();
    const app::GameScene s = app::buildGame(*engine);
    EXPECT_EQ(GameManager::Instance, s.gameManager);
    EXPECT_EQ(UIManager::Instance, s.ui);
    engine.reset();
    EXPECT_EQ(GameManager::Instance, nullptr);
    EXPECT_EQ(UIManager::Instance, nullptr);
  }
}

TEST_F(GameFlowTest, ASecondVideoContinueInOneLaunchWorksAndTheButtonSaysWhenNoneIsReady) {
  const auto watchLabel = [this] {
    return ui().ADContinuePanel->find("ad-yesButton/label")->getComponent<platform::Text>()->text;
  };
  // Counts over the whole event log of the test, so the total after each round equals the round's
  // number.
  const auto continues = [] {
    const std::string& events = platform::Events::memory();
    std::size_t n = 0;
    for (std::size_t at = events.find("\"how\":\"video\""); at != std::string::npos;
         at = events.find("\"how\":\"video\"", at + 1))
      ++n;
    return n;
  };
  press("start");
  for (std::size_t round = 1; round <= 2; ++round) {
    SCOPED_TRACE("video " + std::to_string(round));
    prefs->setInt("DIAMOND", 0);  // a reward must not turn the next offer into the diamond one
    loseRun();
    press("continue");
    ASSERT_TRUE(ui().ADContinuePanel->activeSelf());
    // The first offer opens before the first video has filled; the second right after a play.
    EXPECT_EQ(watchLabel(), "Video loading...");
    // Wait for the fill, and for the launch video that may play meanwhile.
    int waited = 0;
    while ((!AdManager::Instance->RewardedAdReady() || engine->held()) && waited++ < 60 * 60) engine->tick();
    ASSERT_TRUE(AdManager::Instance->RewardedAdReady()) << "the stand-in fetches a video again";
    // The label is brought up to date during a tick, so one more runs after the video has become
    // ready.
    engine->tick();
    EXPECT_EQ(watchLabel(), "Watch");
    press("ad-yes");
    ASSERT_TRUE(engine->held()) << "the video holds the game";
    // The engine keeps ticking while a video holds the game. The bound of 3600 ticks, a minute at
    // 60 a second, turns a video that never ends into a failed check instead of a hang.
    for (int i = 0; i < 60 * 60 && engine->held(); ++i) engine->tick();
    EXPECT_EQ(continues(), round);
    EXPECT_TRUE(gm().isPlaying);
    EXPECT_FALSE(ui().ADContinuePanel->activeSelf());
  }
}

// No button sits where the button that opened its panel was, so the second half of a double tap
// on it lands on nothing.
TEST_F(GameFlowTest, NoButtonSitsWhereTheButtonThatOpenedItsPanelWas) {
  // Searches below the direct children of the canvas, shown or hidden, so positions can be read
  // without opening a panel. A path that is not found records a failure and returns the origin, so
  // the other pairs are still compared.
  const auto at = [this](const char* path) {
    for (const auto& o : engine->scene().objects())
      if (GameObject* b = o->parent() == scene.canvas ? o->find(path) : nullptr) return b->worldPosition();
    ADD_FAILURE() << path;
    return platform::Vec3{};
  };
  const struct {
    const char* opener;
    std::vector<const char*> opened;
  } cases[] = {{"continueButton", {"diamond-yesButton", "diamond-noButton", "ad-yesButton", "ad-noButton"}},
               {"diamond-noButton", {"restartButton", "continueButton", "leaderboardButton"}},
               {"ad-noButton", {"restartButton", "continueButton", "leaderboardButton"}}};
  for (const auto& c : cases) {
    const platform::Vec3 from = at(c.opener);
    for (const char* button : c.opened) {
      const platform::Vec3 to = at(button);
      // Only the height is compared, so buttons side by side at the same height count as a clash
      // however far apart they are. A distance of exactly 84 passes.
      EXPECT_TRUE(std::fabs(to.y - from.y) >= 84) << c.opener << " and " << button;
    }
  }
}

TEST_F(GameFlowTest, TheSoundChoiceIsShownKeptAndMadeByTheSwitchOrTheKey) {
  const auto label = [this] {
    return ui().MainMenu->find("soundButton/label")->getComponent<platform::Text>()->text;
  };
  engine->tick();
  EXPECT_EQ(label(), "Sound: on");
  press("sound");
  engine->tick();
  EXPECT_TRUE(engine->sound().muted());
  EXPECT_EQ(label(), "Sound: off");
  EXPECT_EQ(prefs->getInt("MUTED", -1), 1);
  // The key is only queued here and takes effect in a tick; the second tick lets the label follow,
  // as after the button press above.
  engine->input().queueKey(platform::Key::Mute);
  engine->tick();
  engine->tick();
  EXPECT_FALSE(engine->sound().muted());
  EXPECT_EQ(label(), "Sound: on");
  // The default of -1 tells a stored 0 apart from a choice that was never stored.
  EXPECT_EQ(prefs->getInt("MUTED", -1), 0);
}

class StoredMuteTest : public GameFlowTest {
  // Written before the engine is built, as if an earlier launch had left it in the store.
  void preparePrefs(platform::Prefs& p) override { p.setInt("MUTED", 1); }
};

TEST_F(StoredMuteTest, TheStoredChoiceHoldsFromTheFirstTick) {
  EXPECT_TRUE(engine->sound().muted());
  engine->tick();
  EXPECT_EQ(ui().MainMenu->find("soundButton/label")->getComponent<platform::Text>()->text, "Sound: off");
  // Applying the stored choice at launch must not flip it or write it back differently.
  EXPECT_EQ(prefs->getInt("MUTED", -1), 1);
}

// A launch muted from the command line stores nothing, and the sound can be turned on again.
TEST(SoundChoice, AMutedLaunchStoresNothingAndTheSwitchTurnsTheSoundOn) {
  // Declared first so that it is destroyed last: the engine goes before the store, and the store
  // before its folder. The current store is cleared in between, so the global never points to a
  // destroyed one.
  const servicetest::TempDir dir;
  platform::Config::setCurrent(platform::Config::empty("ORBIT_HOP_TEST_UNSET_"));
  {
    platform::Prefs prefs(dir.file("prefs"));
    platform::Prefs::setCurrent(&prefs);
    {
      platform::Engine engine;
      engine.sound().setMuted(true);  // as --mute leaves it
      app::buildGame(engine);
      // Several ticks give the game every chance to store the mute by mistake before the key is
      // looked for.
      for (int i = 0; i < 40; ++i) engine.tick();
      EXPECT_TRUE(engine.sound().muted());
      EXPECT_FALSE(prefs.has("MUTED"));
      testsupport::pressAsAPerson(engine, "sound");
      engine.tick();
      EXPECT_FALSE(engine.sound().muted());
      EXPECT_EQ(prefs.getInt("MUTED", -1), 0);
    }
    platform::Prefs::setCurrent(nullptr);
  }
}

class NoFillTest : public GameFlowTest {
  // The variable's name is the prefix given to the test configuration plus the setting's key. It
  // must be set before the base SetUp, which builds the game, and stay until the game is gone; it
  // is unset afterwards so that later tests in the process do not inherit the delay.
  void SetUp() override {
    ::setenv("ORBIT_HOP_TEST_UNSET_ads_fill_delay_ms", "8000", 1);
    GameFlowTest::SetUp();
  }
  void TearDown() override {
    GameFlowTest::TearDown();
    ::unsetenv("ORBIT_HOP_TEST_UNSET_ads_fill_delay_ms");
  }
};

TEST_F(NoFillTest, AfterFiveSecondsTheOfferSaysNoVideoNoStillWorksAndWatchComesBack) {
  const auto watchLabel = [this] {
    return ui().ADContinuePanel->find("ad-yesButton/label")->getComponent<platform::Text>()->text;
  };
  press("start");
  prefs->setInt("DIAMOND", 0);
  loseRun();
  press("continue");
  ASSERT_TRUE(ui().ADContinuePanel->activeSelf());
  EXPECT_EQ(watchLabel(), "Video loading...");
  // Five seconds at 60 ticks a second are 300 ticks, and two more carry the wait past the limit.
  // The fill delay of 8000 ms is longer, so no video is ready yet.
  ticks(5 * 60 + 2);
  // Makes sure that the label checked next comes from the waiting time running out, not from a
  // video that arrived.
  ASSERT_FALSE(AdManager::Instance->RewardedAdReady());
  EXPECT_EQ(watchLabel(), "No video available right now");
  press("ad-no");
  EXPECT_TRUE(ui().RestartMenu->activeSelf());
  EXPECT_FALSE(ui().ADContinuePanel->activeSelf());
  // Opened again, it waits afresh; once a video is ready the button says so.
  press("continue");
  EXPECT_EQ(watchLabel(), "Video loading...");
  // Waits for a ready video and also for the end of any video holding the game, within 3600 ticks;
  // the offer stays open all the while, so its label must change by itself.
  for (int i = 0; i < 60 * 60 && (!AdManager::Instance->RewardedAdReady() || engine->held()); ++i) engine->tick();
  ASSERT_TRUE(AdManager::Instance->RewardedAdReady());
  engine->tick();
  EXPECT_EQ(watchLabel(), "Watch");
}
