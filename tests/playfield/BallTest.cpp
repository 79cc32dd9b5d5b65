// The ball's orbit and flight arithmetic, its edges, and the tap, on a real engine.
#include <gtest/gtest.h>

#include <cmath>

#include "PlayfieldFixture.h"
#include "platform/Camera.h"
#include "platform/Physics.h"
#include "playfield/BallMotion.h"
#include "playfield/CameraView.h"
#include "playfield/StellaSpawner.h"

using platform::Vec3;

namespace {

// Gives the ball the code's own defaults instead of the scene's tuned values.
void useCodeDefaults(circleBall& ball) {
  const circleBall defaults;
  ball.gravity = defaults.gravity;
  ball.adjust = defaults.adjust;
  ball.speed = defaults.speed;
}

}  // namespace

TEST(BallAngles, SnapsToTheNearestOfEightDirections) {
  struct Case {
    float a, snapped;
  } const cases[] = {{0, 0},     {22.4f, 0},    {22.5f, 45},   {67.4f, 45},   {67.5f, 90},   {157.5f, 180},
                     {202.4f, 180}, {247.5f, 270}, {292.4f, 270}, {337.4f, 315}, {337.5f, 0},   {359.9f, 0}};
  for (const Case& c : cases) EXPECT_EQ(circleBall::SnapDegrees(c.a), c.snapped) << "angle " << c.a;
}

TEST(BallAngles, DirectionsBetweenPoints) {
  const circleBall ball;
  EXPECT_EQ(ball.PointToAngle({5, 5}, {5, 5}), 0);
  EXPECT_FLOAT_EQ(ball.PointToAngle({0, 0}, {0, -3}), -90);
  EXPECT_FLOAT_EQ(ball.Angle180To360(ball.PointToAngle({0, 0}, {0, -3})), 270);
  EXPECT_FLOAT_EQ(ball.Angle180To360(180), 180);
  EXPECT_EQ(ball.GetSnapDirection({10, 10}, {10, 200}), 90);  // straight above
  EXPECT_EQ(ball.GetSnapDirection({0, 0}, {-50, -1}), 180);
}

using BallFlight = PlayfieldFixture;

TEST_F(BallFlight, FallsFromRestByThreeTimesTriangularNumbersWithTheDefaultGravity) {
  // The code defaults, not the scene's: gravity (0, -3) per frame squared.
  const circleBall defaults;
  EXPECT_EQ(defaults.gravity, (platform::Vec2{0, -3}));
  EXPECT_EQ(defaults.adjust, 1);
  EXPECT_EQ(defaults.speed, 3);
  EXPECT_EQ(defaults.PI, 3.1415f);

  gm->StartGame();  // a first planet at the origin; the ball is far above it
  useCodeDefaults(ball());
  objects.player->localPosition = {0, 100000, 0};
  ball().velocity = {0, 0};
  const float start = objects.player->localPosition.y;
  for (int n = 1; n <= 20; ++n) {
    engine.tick();
    EXPECT_FLOAT_EQ(start - objects.player->localPosition.y, 3.0f * n * (n + 1) / 2) << "after " << n << " frames";
  }
}

TEST_F(BallFlight, OrbitTakesTheSameTimeAtAnyFrameRateAndReleasesAt12566) {
  gm->StartGame();
  engine.tick();  // the planets start: their size and collider radius are drawn
  useCodeDefaults(ball());
  platform::GameObject* planet = gm->lastOne();
  ASSERT_NE(planet, nullptr);
  for (const int fps : {30, 60, 120}) {
    SCOPED_TRACE(fps);
    engine.setTargetFrameRate(fps);
    // A planet of radius 60 under a ball of radius 20: the orbit radius is 80.
    planet->getComponent<platform::CircleCollider>()->radius = 60;
    objects.player->localPosition = planet->localPosition + Vec3{0, 81, 0};
    ball().velocity = {0, 0};
    while (!ball().target()) engine.tick();
    ASSERT_EQ(ball().target(), planet);
    EXPECT_FLOAT_EQ(ball().orbitRadius(), 80);
    EXPECT_FLOAT_EQ(ball().w, 3.1415927f / 2);  // landed from straight above
    const float w0 = ball().w;
    const int perOrbit = static_cast<int>(std::lround(2 * M_PI / 4 * fps));
    ticks(perOrbit);
    // One full turn in 2 pi / 4 seconds, to within one frame's step.
    EXPECT_NEAR(ball().w - w0, 2 * M_PI, 4.0 / fps);
    EXPECT_NEAR(std::hypot(ball().velocity.x, ball().velocity.y), 12.566, 1e-3);
    // Back where it started, edge to edge with the planet.
    EXPECT_NEAR(objects.player->localPosition.x - planet->localPosition.x, 80 * std::cos(w0), 80 * 4.0 / fps);
    engine.input().queueTap();
    engine.tick();
    EXPECT_EQ(ball().target(), nullptr);
  }
}

TEST_F(BallFlight, MovesExactlyAsTheSharedMotionModelPredicts) {
  // The built-in player predicts the ball with BallMotion; the ball must fly it to the last bit.
  gm->StartGame();
  engine.tick();
  platform::GameObject* planet = gm->lastOne();
  ASSERT_NE(planet, nullptr);
  objects.player->localPosition = planet->localPosition + Vec3{0, 200, 0};
  ball().velocity = {0, 0};
  for (int i = 0; i < 2000 && !ball().target(); ++i) engine.tick();
  // The planet it fell onto: the one it was dropped above may have moved aside meanwhile.
  planet = ball().target();
  ASSERT_NE(planet, nullptr) << "the ball never landed";

  float w = ball().w;
  platform::Vec2 last = ball().lastPos();
  platform::Vec2 velocity;
  for (int i = 0; i < 40; ++i) {
    const platform::Vec2 centre = planet->localPosition.xy();  // before this tick's tweens
    const platform::Vec2 at = BallMotion::OrbitOffset(w, ball().speed, engine.deltaTime(), ball().orbitRadius()) + centre;
    velocity = BallMotion::ReleaseVelocity(ball().speed, ball().PI, BallMotion::Towards(last, at), ball().adjust);
    last = at;
    engine.tick();
    ASSERT_EQ(objects.player->localPosition.xy(), at) << "orbit step " << i;
    ASSERT_EQ(ball().velocity, velocity) << "orbit step " << i;
  }

  // Released: the collider stays off for the model's pause, and the flight follows the model.
  engine.input().queueTap();
  engine.tick();
  ASSERT_EQ(ball().target(), nullptr);
  auto* collider = objects.player->getComponent<platform::CircleCollider>();
  platform::Vec2 at = objects.player->localPosition.xy();
  velocity = ball().velocity;
  const int pause = BallMotion::ColliderPauseTicks(engine.targetFrameRate());
  for (int k = 1; k <= pause + 2 && !ball().target(); ++k) {
    EXPECT_EQ(collider->enabled(), k > pause) << "flight tick " << k;
    at = BallMotion::FlightStep(at, velocity, ball().gravity);
    engine.tick();
    ASSERT_EQ(objects.player->localPosition.xy(), at) << "flight tick " << k;
  }
}

TEST_F(BallFlight, IsLostOnlyStrictlyPastTheLeftRightAndBottomEdges) {
  // At 60 degrees every edge is a world value that a local coordinate reaches exactly.
  objects.camera->getComponent<platform::Camera>()->fieldOfView = 60;
  engine.tick();
  gm->StartGame();
  ball().gravity = {0, 0};
  ball().velocity = {0, 0};
  const CameraView& view = *CameraView::Instance;
  // A local coordinate whose world value (playfield scale 0.01) is exactly the edge, and the next
  // float beyond it.
  const auto localFor = [](float world) {
    float x = world / 0.01f;
    while (0.01f * x > world) x = std::nextafter(x, -1e9f);
    while (0.01f * x < world) x = std::nextafter(x, 1e9f);
    return x;
  };
  struct Case {
    const char* name;
    Vec3 at;
    bool lost;
  } const cases[] = {
      {"on the left edge", {localFor(view.Left()), 300, 0}, false},
      {"past the left edge", {std::nextafter(localFor(view.Left()), -1e9f), 300, 0}, true},
      {"on the right edge", {localFor(view.Right()), 300, 0}, false},
      {"past the right edge", {std::nextafter(localFor(view.Right()), 1e9f), 300, 0}, true},
      {"on the bottom edge", {0, localFor(view.Bottom()), 0}, false},
      {"past the bottom edge", {0, std::nextafter(localFor(view.Bottom()), -1e9f), 0}, true},
      {"far above the top", {0, 100000, 0}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gm->isPlaying = true;
    objects.player->localPosition = c.at;
    engine.tick();
    EXPECT_EQ(!gm->isPlaying, c.lost);
  }
}

TEST_F(BallFlight, FrozenWhileNotPlayingAndTapsTurnTheColliderOffForATenthOfASecond) {
  gm->StartGame();
  objects.player->localPosition = {0, 5000, 0};
  ball().gravity = {0, 0};
  auto* collider = objects.player->getComponent<platform::CircleCollider>();
  auto* source = objects.player->getComponent<platform::AudioSource>();

  gm->isPlaying = false;
  ball().velocity = {3, 0};
  engine.input().queueTap();
  engine.tick();
  EXPECT_EQ(objects.player->localPosition, (Vec3{0, 5000, 0}));
  EXPECT_TRUE(collider->enabled());
  EXPECT_EQ(source->plays, 0u);

  gm->isPlaying = true;
  engine.input().queueTap();  // tick 0 of the first tap
  engine.tick();
  EXPECT_FALSE(collider->enabled());
  EXPECT_EQ(source->lastClip, "jump");
  ticks(2);
  engine.input().queueTap();  // a second tap 3 frames (0.05 s) later
  engine.tick();
  ticks(2);
  EXPECT_FALSE(collider->enabled());
  engine.tick();  // 0.1 s after the first tap: its routine switches the collider back on
  EXPECT_TRUE(collider->enabled());
  ticks(4);
  EXPECT_TRUE(collider->enabled());
  EXPECT_EQ(source->plays, 2u);
}

TEST_F(BallFlight, TheScenesTuningReleasesAt25Point13UnitsPerFrameUnderAGravityOf0Point8) {
  // The scene's release factor and gravity decide which gaps a player can climb (the course draws
  // 180 to 280 units): released at 4 * 3.1415 * 2 = 25.132 units per frame under 0.8 per frame
  // squared, a ball thrown straight up rises 31 * 25.132 - 0.8 * 31 * 32 / 2 = 382 units. Either
  // value off by a percent is off here by far more than the float arithmetic could be.
  gm->StartGame();
  engine.tick();
  platform::GameObject* planet = gm->lastOne();
  ASSERT_NE(planet, nullptr);
  planet->getComponent<platform::CircleCollider>()->radius = 60;
  objects.player->localPosition = planet->localPosition + Vec3{0, 81, 0};
  ball().velocity = {0, 0};
  for (int i = 0; i < 600 && !ball().target(); ++i) engine.tick();
  ASSERT_EQ(ball().target(), planet);
  ticks(5);  // some way round the orbit, so the release goes up and sideways at once

  engine.input().queueTap();
  engine.tick();
  ASSERT_EQ(ball().target(), nullptr);
  const platform::Vec2 released = ball().velocity;
  EXPECT_NEAR(std::hypot(released.x, released.y), 25.132, 2e-3);
  const Vec3 from = objects.player->localPosition;
  int flown = 0;
  for (int n = 1; n <= 20; ++n) {  // still in view after 20 frames, unless another planet takes it
    engine.tick();
    if (ball().target() || !gm->isPlaying) break;
    flown = n;
    const Vec3 at = objects.player->localPosition;
    EXPECT_NEAR(at.x - from.x, n * released.x, 1e-3 * n) << "after " << n << " frames";
    EXPECT_NEAR(at.y - from.y, n * released.y - 0.8 * n * (n + 1) / 2, 1e-3 * n * n) << "after " << n << " frames";
  }
  // A percent off shows within a few frames (0.25 units a frame against a thousandth of one).
  EXPECT_GE(flown, 5) << "the course put a planet in the ball's way at once";
}
