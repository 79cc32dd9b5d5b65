// What the ball's contacts do: capture by a planet, diamonds collected, and taps that are presses.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "PlayfieldFixture.h"
#include "platform/Input.h"
#include "platform/Physics.h"
#include "playfield/DiamondSpawner.h"
#include "playfield/Stella.h"
#include "playfield/circleDiamond.h"

using platform::Vec3;

namespace {

struct Contact : PlayfieldFixture {
  // Starts a run and lets the ball fall onto the planet at the origin.
  platform::GameObject& landOnFirstPlanet() {
    gm->StartGame();
    platform::GameObject* first = gm->lastOne();
    for (int i = 0; i < 120 && !ball().target(); ++i) engine.tick();
    EXPECT_EQ(ball().target(), first);
    return *first;
  }
  // Releases the ball and keeps it hovering below the course until its collider is back on.
  void releaseAndHover() {
    engine.input().queueTap();
    engine.tick();
    ball().gravity = {0, 0};
    ball().velocity = {0, 0};
    objects.player->localPosition = {0, -300, 0};
    ticks(6);
  }
  platform::GameObject* planetAbove(const platform::GameObject& below) {
    platform::GameObject* best = nullptr;
    for (platform::GameObject* o : objects.stellaRoot->children())
      if (o->getComponent<Stella>() && o->activeSelf() && o->localPosition.y > below.localPosition.y &&
          (!best || o->localPosition.y < best->localPosition.y))
        best = o;
    return best;
  }
  std::size_t count(const std::string& text) const {
    std::size_t n = 0;
    for (auto at = platform::Events::memory().find(text); at != std::string::npos;
         at = platform::Events::memory().find(text, at + 1))
      ++n;
    return n;
  }
};

}  // namespace

TEST_F(Contact, LandingSwitchesTheBallToThePlanetSetsActiveStellaAndUpdatesTheScoreTexts) {
  platform::GameObject& first = landOnFirstPlanet();
  EXPECT_EQ(gm->activeStella.get(), &first);
  EXPECT_EQ(UIManager::Instance->currentText->text, "0 m");
  EXPECT_EQ(objects.player->getComponent<platform::AudioSource>()->lastClip, "land");

  platform::GameObject* next = planetAbove(first);
  ASSERT_NE(next, nullptr);
  releaseAndHover();
  objects.player->localPosition = next->localPosition + Vec3{0, 5, 0};
  engine.tick();
  EXPECT_EQ(ball().target(), next);
  EXPECT_EQ(gm->activeStella.get(), next);
  const int height = static_cast<int>(std::ceil(next->localPosition.y));
  EXPECT_EQ(UIManager::Instance->currentText->text, std::to_string(height) + " m");
  EXPECT_EQ(UIManager::Instance->highScoreText->text, std::to_string(height) + " m");
  // The orbit starts from the snapped direction: from straight above, a quarter turn.
  const float r = ball().orbitRadius();
  ball().gravity = {0, -3};
  engine.tick();
  EXPECT_NEAR(objects.player->localPosition.x, next->localPosition.x + r * std::cos(3.1415927f / 2 + 4.0f / 60), 1e-2);
  EXPECT_EQ(count("\"event\":\"landing\""), 2u);
}

TEST_F(Contact, CirclingBallIgnoresOtherPlanetsButCollectsDiamonds) {
  prefs.setInt("DIAMOND", 5);
  platform::GameObject& first = landOnFirstPlanet();
  platform::GameObject* other = planetAbove(first);
  ASSERT_NE(other, nullptr);
  other->localPosition = objects.player->localPosition;  // another planet right on the ball
  engine.tick();
  EXPECT_EQ(ball().target(), &first);
  EXPECT_EQ(gm->activeStella.get(), &first);

  platform::GameObject& diamond = DiamondSpawner::Instance().Add();
  ticks(1);  // its start-up, parked away from the ball; it has no planet, so it stays put
  diamond.localPosition = objects.player->localPosition;
  engine.tick();
  EXPECT_FALSE(diamond.activeSelf());  // back in the pool
  EXPECT_EQ(UIManager::Instance->diamondText->text, "6");
  // Stored at once, on disk too: a pickup is not lost when no reply ever comes.
  EXPECT_EQ(prefs.getInt("DIAMOND", 0), 6);
  EXPECT_EQ(platform::Prefs(prefsPath.string()).getInt("DIAMOND", 0), 6);
  EXPECT_EQ(count("{\"tick\":" + std::to_string(engine.tickCount()) + ",\"event\":\"diamond-collected\",\"count\":6}"), 1u);
  EXPECT_EQ(count("\"event\":\"diamonds\",\"count\":6"), 1u);
  EXPECT_EQ(objects.player->getComponent<platform::AudioSource>()->lastClip, "diamond");
  EXPECT_EQ(ball().target(), &first);  // still circling
}

TEST_F(Contact, APressOnAVisibleControlIsNotATap) {
  platform::GameObject& first = landOnFirstPlanet();
  int pressed = 0;
  auto& button = engine.scene().create("button", UIManager::Instance->MainMenu);
  button.addComponent<platform::Control>("probe", platform::Vec2{100, 60}, [&pressed] { ++pressed; });
  UIManager::Instance->MainMenu->setActive(true);

  engine.input().queuePointerDown({10, -10});
  engine.tick();
  EXPECT_EQ(pressed, 1);
  EXPECT_EQ(ball().target(), &first);

  UIManager::Instance->MainMenu->setActive(false);  // hidden: the same press is now a tap
  engine.input().queuePointerDown({10, -10});
  engine.tick();
  EXPECT_EQ(pressed, 1);
  EXPECT_EQ(ball().target(), nullptr);
  EXPECT_EQ(count("\"event\":\"tap\""), 1u);
}
