// Planets (size, colour, glow, speed, motion, reuse from the pool) and the diamonds circling them.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "PlayfieldFixture.h"
#include "platform/Physics.h"
#include "platform/Random.h"
#include "playfield/DiamondSpawner.h"
#include "playfield/Stella.h"
#include "playfield/StellaMove.h"
#include "playfield/StellaSpawner.h"
#include "playfield/circleDiamond.h"

using platform::GameObject;

using Planets = PlayfieldFixture;

// Planets come straight from the template, past the spawner's pool, so each of the 300 is a new
// object. Their values are read only after the tick, since that is when the start-up code runs.
TEST_F(Planets, StartWithAnIntegerSizeItsColliderAColourAndAMatchingGlow) {
  const auto* prefab = engine.assets().loadTemplate("Prefabs/stellaPrefab");
  std::vector<GameObject*> made;
  for (int i = 0; i < 300; ++i) made.push_back(&platform::Assets::instantiate(engine.scene(), *prefab, objects.stellaRoot));
  engine.tick();
  std::set<float> sizes;
  for (GameObject* o : made) {
    const auto& s = *o->getComponent<Stella>();
    const auto& image = *o->getComponent<platform::Image>();
    EXPECT_EQ(s.speed, 4);
    EXPECT_EQ(s.size, std::floor(s.size));
    EXPECT_GE(s.size, 60);
    EXPECT_LE(s.size, 159);
    // Exact comparison holds here: halving a whole number of this size loses nothing in a float,
    // so size 61 gives exactly 30.5.
    EXPECT_EQ(o->getComponent<platform::CircleCollider>()->radius, s.size * 0.5f);
    EXPECT_EQ(image.size, (platform::Vec2{s.size, s.size}));
    EXPECT_EQ(image.color.a, 1);
    EXPECT_EQ(image.material->color("_GlowColor"), image.color);
    EXPECT_NE(o->layer, diamondLayer());
    sizes.insert(s.size);
  }
  // The allowed range 60 to 159 holds 100 whole sizes. Even draws would give about 95 different
  // ones among 300 planets, so 50 leaves ample room for chance.
  EXPECT_GT(sizes.size(), 50u);  // drawn, not fixed
}

// Reuse must not redraw a planet's looks. The values are copied before Remove because both handles
// name the same object, and a reference would end up being compared with itself.
TEST_F(Planets, APooledPlanetHandedOutAgainKeepsSizeColourGlowAndSpeed) {
  gm->StartGame();
  engine.tick();
  GameObject& p = StellaSpawner::Instance().Add();
  engine.tick();
  const float size = p.getComponent<Stella>()->size;
  const platform::Color colour = p.getComponent<platform::Image>()->color;
  StellaSpawner::Instance().Remove(&p);
  EXPECT_FALSE(p.activeSelf());
  GameObject& again = StellaSpawner::Instance().Add();
  ASSERT_EQ(&again, &p);  // the pool's own object, not a new one
  // This tick gives any start-up code the chance to run a second time. Without it, a planet that
  // redraws its size on reuse would still pass.
  engine.tick();
  EXPECT_EQ(again.getComponent<Stella>()->size, size);
  EXPECT_EQ(again.getComponent<Stella>()->speed, 4);
  EXPECT_EQ(again.getComponent<platform::Image>()->color, colour);
  EXPECT_EQ(again.getComponent<platform::Image>()->material->color("_GlowColor"), colour);
  EXPECT_EQ(again.getComponent<platform::CircleCollider>()->radius, size * 0.5f);
}

// X swings between plus and minus XOffset around zero, while Y swings by YOffset around the height
// at which the motion began. Predictions must match the real motion at each tick, not just at the
// turning points.
TEST_F(Planets, MotionRunsItsLegsAndThePredictionFollowsIt) {
  GameObject& p = StellaSpawner::Instance().Add();
  engine.tick();
  p.localPosition = {-300, 1000, 0};
  auto& move = *p.getComponent<StellaMove>();
  // Fixed values replace the drawn ones, and StartMotion uses them as they stand. Play would draw
  // new ones here.
  move.XOffset = 250;
  move.XDuration = 4;
  move.YOffset = 20;
  move.YDuration = 3;
  move.StartMotion();
  const std::uint64_t t0 = engine.tickCount();
  // Predicted from the start for the whole run, then compared tick by tick.
  std::vector<platform::Vec2> predicted;
  // Predictions take absolute tick numbers, hence t0 + k. At 60 ticks a second this covers 720
  // ticks, and the prediction for tick k sits at index k - 1.
  for (std::uint64_t k = 1; k <= 12 * 60; ++k) predicted.push_back({move.PredictX(t0 + k), move.PredictY(t0 + k)});
  float lowY = 1e9f, highY = -1e9f;
  for (int k = 1; k <= 12 * 60; ++k) {
    engine.tick();
    ASSERT_NEAR(p.localPosition.x, predicted[static_cast<std::size_t>(k - 1)].x, 1e-3) << "tick " << k;
    ASSERT_NEAR(p.localPosition.y, predicted[static_cast<std::size_t>(k - 1)].y, 1e-3) << "tick " << k;
    if (k == 3 * 60) {
      EXPECT_FLOAT_EQ(p.localPosition.y, 1020);  // first up, in one full leg
    }
    if (k > 3 * 60) {
      lowY = std::min(lowY, p.localPosition.y);
      highY = std::max(highY, p.localPosition.y);
    }
    // X legs last 4 seconds, or 240 ticks. From -300 the planet reaches 250 at tick 240, turns to
    // -250 at tick 480 and is back at 250 at tick 720. The odd starting point only lengthens the
    // first leg.
    if (k == 4 * 60 || k == 12 * 60) {
      EXPECT_FLOAT_EQ(p.localPosition.x, 250) << "tick " << k;
    }
    if (k == 8 * 60) {
      EXPECT_FLOAT_EQ(p.localPosition.x, -250);
    }
  }
  EXPECT_FLOAT_EQ(lowY, 980);
  EXPECT_FLOAT_EQ(highY, 1020);

  // Given back, it stops where it is.
  StellaSpawner::Instance().Remove(&p);
  const platform::Vec3 stopped = p.localPosition;
  ticks(30);
  EXPECT_EQ(p.localPosition, stopped);
}

// The preset offset 1 and duration 100 lie outside the ranges checked below, so they can't pass
// unless Play overwrites them.
TEST_F(Planets, PlayDrawsItsOwnOffsetsAndDurations) {
  GameObject& p = StellaSpawner::Instance().Add();
  engine.tick();
  auto& move = *p.getComponent<StellaMove>();
  move.XOffset = 1;
  move.XDuration = 100;
  move.Play();
  EXPECT_GE(move.XOffset, 250);
  EXPECT_LE(move.XOffset, 300);
  EXPECT_GE(move.YOffset, 15);
  EXPECT_LE(move.YOffset, 20);
  EXPECT_GE(move.XDuration, 3);
  EXPECT_LE(move.XDuration, 6);
  EXPECT_GE(move.YDuration, 3);
  EXPECT_LE(move.YDuration, 6);
  // Just two tweens may be bound to the planet after Play. One left over from an earlier start
  // would raise the count.
  EXPECT_EQ(engine.tweens().activeFor(p), 2u);
}

TEST_F(Planets, DiamondsCircleTheirPlanetFromAngleZero) {
  // A fixed seed makes the 30 speed draws repeatable, so a diamond of speed 4 is found in every
  // run or in none.
  platform::Random::seed(7);
  GameObject& planet = StellaSpawner::Instance().Add();
  engine.tick();
  std::vector<GameObject*> diamonds;
  for (int i = 0; i < 30; ++i) diamonds.push_back(&DiamondSpawner::Instance().Add());
  engine.tick();
  circleDiamond* four = nullptr;
  for (GameObject* d : diamonds) {
    const auto* c = d->getComponent<circleDiamond>();
    EXPECT_EQ(c->angle(), 0);
    EXPECT_TRUE(c->angularSpeed() == 3 || c->angularSpeed() == 4 || c->angularSpeed() == 5) << c->angularSpeed();
    if (c->angularSpeed() == 4 && !four) four = d->getComponent<circleDiamond>();
  }
  ASSERT_NE(four, nullptr);

  struct Case {
    platform::Vec3 planetAt;
    float radius;
  } const cases[] = {{{0, 500, 0}, 90}, {{200, 500, 0}, 219.317f}};
  // SetTarget measures the radius from where both objects stand, so they are placed first. With
  // the diamond at (0, 590), a planet at (200, 500) gives the root of 200² + 90², about 219.317.
  for (const Case& c : cases) {
    planet.localPosition = c.planetAt;
    four->gameObject().localPosition = {0, 590, 0};
    four->SetTarget(planet);
    EXPECT_NEAR(four->orbitRadius(), c.radius, 1e-3);
  }
  // From angle 0, half a second at speed 4 is 2 radians about the planet (at (200, 500) now).
  const float w0 = four->angle();
  ticks(30);
  EXPECT_NEAR(four->angle() - w0, 2.0f, 1e-4);
  const platform::Vec3 at = four->gameObject().localPosition;
  // The expected point uses the diamond's own angle, so a small error in the angle isn't counted
  // again here. The radius is that of the last case, whose target is still set.
  EXPECT_NEAR(at.x, 200 + 219.317f * std::cos(four->angle()), 1e-2);
  EXPECT_NEAR(at.y, 500 + 219.317f * std::sin(four->angle()), 1e-2);
}
