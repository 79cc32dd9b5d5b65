// The run's effects follow what the ball does: a trail only in flight, a pulse at a landing, a
// "+1" at a pickup; and they are gone again once they have played.
#include <gtest/gtest.h>

#include <string>

#include "PlayfieldFixture.h"
#include "app/scene/PlayEffects.h"

namespace {

struct Effects : PlayfieldFixture {
  platform::GameObject& effects() { return *engine.scene().find("effects"); }
  int shown(const std::string& name) {
    int n = 0;
    for (const platform::GameObject* o : effects().children())
      if (o->name() == name && o->activeSelf()) ++n;
    return n;
  }
};

}  // namespace

TEST_F(Effects, TrailInFlightPulseOnLandingPlusOneOnPickup) {
  gm->StartGame();
  ticks(2);  // the newest dot trails the ball by a tick
  ASSERT_EQ(ball().target(), nullptr);
  EXPECT_GT(shown("trail"), 0) << "the ball falls onto the first planet: a flight";
  for (int i = 0; i < 120 && !ball().target(); ++i) engine.tick();
  ASSERT_NE(ball().target(), nullptr);
  engine.tick();  // the landing came in the contact step, after the effects had their turn
  EXPECT_EQ(shown("landingPulse"), 1);
  ticks(PlayEffects::kPulseTicks + PlayEffects::kTrailLength);
  EXPECT_EQ(shown("landingPulse"), 0) << "the pulse has played out";
  EXPECT_EQ(shown("trail"), 0) << "no trail while the ball orbits";

  // The count shown going up during play is a pickup.
  UIManager::Instance->diamondText->text = "1";
  engine.tick();
  EXPECT_EQ(shown("pickupPlusOne"), 1);
  EXPECT_EQ(shown("pickupSpark"), PlayEffects::kSparks);
  ticks(PlayEffects::kPickupTicks);
  EXPECT_EQ(shown("pickupPlusOne"), 0);

  // Not during play (a video's reward, the record read): nothing.
  gm->isPlaying = false;
  UIManager::Instance->diamondText->text = "3";
  engine.tick();
  EXPECT_EQ(shown("pickupPlusOne"), 0);
}
