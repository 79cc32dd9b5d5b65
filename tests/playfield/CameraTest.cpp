// The camera's glide towards the active planet and the view's edges 12 units in front of it.
#include <gtest/gtest.h>

#include "PlayfieldFixture.h"
#include "platform/Camera.h"
#include "playfield/CameraFollow.h"
#include "playfield/CameraView.h"
#include "playfield/StellaSpawner.h"

using platform::Vec3;

using CameraEdges = PlayfieldFixture;

// The scene frames the course with a wider lens; the edge arithmetic is checked at 60 degrees.
void useSixtyDegrees(PlayfieldObjects& objects, platform::Engine& engine) {
  objects.camera->getComponent<platform::Camera>()->fieldOfView = 60;
  objects.camera->getComponent<CameraFollow>()->lead = 0;
  engine.tick();
}

TEST_F(CameraEdges, EdgesTwelveUnitsInFrontOfTheCameraFollowItsHeight) {
  useSixtyDegrees(objects, engine);
  const CameraView& view = *CameraView::Instance;
  EXPECT_NEAR(view.Left(), -3.8971f, 1e-4);
  EXPECT_NEAR(view.Right(), 3.8971f, 1e-4);
  EXPECT_NEAR(view.Bottom(), -6.9282f, 1e-4);
  const CameraView::Corners lower = view.GetCorners(12);
  for (const Vec3& c : lower) EXPECT_FLOAT_EQ(c.z, 2);
  const CameraView::Corners upper = view.GetCorners(8.5f);
  EXPECT_NEAR(upper[0].y, 4.9075f, 1e-4);   // h
  EXPECT_NEAR(upper[1].x, 2.7605f, 1e-4);   // wd
  EXPECT_NEAR(upper[3].y, -4.9075f, 1e-4);

  objects.camera->localPosition = {0, 5, -10};
  engine.tick();
  EXPECT_NEAR(view.Bottom(), -6.9282f + 5, 1e-4);
  EXPECT_NEAR(view.Left(), -3.8971f, 1e-4);
  EXPECT_NEAR(view.Right(), 3.8971f, 1e-4);
}

TEST_F(CameraEdges, GlidesOnlyTowardsAnActivePlanet) {
  useSixtyDegrees(objects, engine);
  objects.camera->getComponent<CameraFollow>()->smooth = 100;
  ticks(10);
  EXPECT_EQ(objects.camera->worldPosition(), (Vec3{0, 0, -10}));

  platform::GameObject& planet = StellaSpawner::Instance().Add();
  planet.localPosition = {0, 6000, 0};  // 60 world units above the camera
  gm->activeStella = planet.ref();
  objects.camera->getComponent<CameraFollow>()->smooth = 1;
  engine.tick();
  EXPECT_NEAR(objects.camera->worldPosition().y, 1.0f, 1e-5);
  EXPECT_EQ(objects.camera->worldPosition().x, 0);
  EXPECT_EQ(objects.camera->worldPosition().z, -10);
  ticks(59);
  // Each frame covers 1/60 of what is left.
  EXPECT_NEAR(objects.camera->worldPosition().y, 60 * (1 - std::pow(59.0 / 60.0, 60)), 1e-3);
}
