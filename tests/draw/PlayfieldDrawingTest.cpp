// The playfield drawn into a software surface: planets where the camera projects them, in their
// colour, with the glow halo around them and nothing beyond it.
#include <gtest/gtest.h>

#include <cmath>

#include "DrawFixture.h"

namespace {

using drawtest::distance;
using platform::Color;
using platform::Vec2;

constexpr Color kPlanet{0.95f, 0.55f, 0.1f, 1};
constexpr Color kGlow{0.2f, 0.6f, 1.0f, 1};
// One and a half steps of an 8-bit channel: a colour that went through rounding to 0..255 may be
// one step off, and the extra half absorbs float error. Two steps off already fails.
constexpr float kOneStep = 1.5f / 255.0f;

struct Case {
  const char* name;
  int width, height;
  platform::Vec3 camera;
  Vec2 planetAt;  // playfield units
  float size;     // playfield units
};

// Pixels from the centre, along a direction, until the colour stops being the planet's.
float measuredRadius(const platform::Picture& p, Vec2 centre, Vec2 dir) {
  // Each i moves one pixel because dir has length one, so the returned count is a distance in
  // pixels. The picture's edge also ends the walk, and 2000 comes back if the colour never
  // changes, which no expected radius here comes near.
  for (int i = 0; i < 2000; ++i) {
    const int x = static_cast<int>(std::floor(centre.x + dir.x * static_cast<float>(i)));
    const int y = static_cast<int>(std::floor(centre.y + dir.y * static_cast<float>(i)));
    if (x < 0 || y < 0 || x >= p.width || y >= p.height) return static_cast<float>(i);
    // The limit is far wider than kOneStep, so small shading differences inside the disc do not
    // end the walk, while the blend into the glow at the rim does.
    if (distance(p.at(x, y), kPlanet) > 0.08f) return static_cast<float>(i);
  }
  return 2000;
}

TEST(PlayfieldDrawing, PlanetSitsWhereTheCameraProjectsItWithItsColourAndGlow) {
  // The cases vary one concern each: the plain projection, a planet away from the centre, a camera
  // that is not at height 0, and an output of twice the size, where the radius in pixels must
  // double too.
  const Case cases[] = {
      {"centre", 540, 960, {0, 0, -10}, {0, 0}, 100},
      {"off centre, small", 540, 960, {0, 0, -10}, {150, 300}, 60},
      {"camera risen, large", 540, 960, {0, 3, -10}, {-120, 420}, 159},
      {"high-DPI output", 1080, 1920, {0, 0, -10}, {100, -200}, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    drawtest::Playfield field;
    field.camera->localPosition = c.camera;
    auto& planet = field.planet(c.planetAt, c.size, kPlanet, kGlow);
    platform::OffscreenView view(c.width, c.height);
    view.draw(field.engine.scene(), field.engine.debug());
    const platform::Picture p = view.picture();
    const platform::Viewport vp = view.viewport();
    const Vec2 centre = field.projected(vp, planet.worldPosition());
    // Sampled just inside the viewport's corner, not the picture's, so that any border outside the
    // viewport is not taken for background. A new case must keep its planet and halo away from
    // that corner.
    const Color background = p.at(static_cast<int>(vp.x) + 2, static_cast<int>(vp.y) + 2);

    // Pixels per world unit at the planets' depth: the camera is at z -10 and the planets at z 0,
    // hence 10. With a half height of about 5.77 and a viewport 960 high, this is 480 / 5.77,
    // about 83.
    const float ppu = vp.h * 0.5f / field.camera->getComponent<platform::Camera>()->halfHeightAt(10);
    // Size is a diameter in playfield units and stellaRoot scales by 0.01, so size 100 is a disc
    // of radius 0.5 world units, about 41.6 pixels at 83 pixels per unit.
    const float radius = c.size * 0.01f * 0.5f * ppu;
    EXPECT_LT(distance(p.at(static_cast<int>(centre.x), static_cast<int>(centre.y)), kPlanet), kOneStep);
    for (const Vec2 dir : {Vec2{1, 0}, Vec2{-1, 0}, Vec2{0, 1}, Vec2{0, -1}})
      EXPECT_NEAR(measuredRadius(p, centre, dir), radius, 1.5f) << "direction " << dir.x << "," << dir.y;

    // The halo: brighter towards the glow colour just outside the disc, gone a little further out.
    const float reach = std::max(6.0f, 0.6f * radius);
    const Color nearHalo = p.at(static_cast<int>(centre.x + radius + reach * 0.2f), static_cast<int>(centre.y));
    EXPECT_GT(nearHalo.b - background.b, 0.15f);
    EXPECT_GT(nearHalo.b, nearHalo.r);
    for (const Vec2 dir : {Vec2{1, 0}, Vec2{-1, 0}, Vec2{0, 1}, Vec2{0, -1}, Vec2{0.7071f, 0.7071f}}) {
      // Three pixels past the halo's end leave room for rounding. The diagonal direction catches a
      // halo that is drawn as a square instead of a circle.
      const float out = radius + reach + 3;
      const Color beyond = p.at(static_cast<int>(centre.x + dir.x * out), static_cast<int>(centre.y + dir.y * out));
      EXPECT_LT(distance(beyond, background), kOneStep) << "direction " << dir.x << "," << dir.y;
    }
  }
}

TEST(PlayfieldDrawing, LaterTicksFollowTheCameraAndADarkPlanetStillGlows) {
  drawtest::Playfield field;
  auto& planet = field.planet({0, 200}, 100, {0.05f, 0.05f, 0.05f, 1}, kGlow);
  platform::OffscreenView view(540, 960);
  const platform::Viewport vp = view.viewport();
  // The same view is drawn three times, so anything it kept from an earlier camera position would
  // show. The planet is at world height 2, so it appears 2 and 1 units above the centre of the
  // view, then 0.5 below it.
  for (const float camY : {0.0f, 1.0f, 2.5f}) {
    field.camera->localPosition = {0, camY, -10};
    view.draw(field.engine.scene(), field.engine.debug());
    const platform::Picture p = view.picture();
    const Vec2 centre = field.projected(vp, planet.worldPosition());
    EXPECT_LT(distance(p.at(static_cast<int>(centre.x), static_cast<int>(centre.y)), {0.05f, 0.05f, 0.05f, 1}), kOneStep);
    const float radius = 0.5f * vp.h * 0.5f / field.camera->getComponent<platform::Camera>()->halfHeightAt(10);
    // Picture y grows downwards, so this point is 4 pixels above the disc. The planet's own blue
    // is only 0.05, so its colour cannot account for a value over 0.3.
    EXPECT_GT(p.at(static_cast<int>(centre.x), static_cast<int>(centre.y - radius - 4)).b, 0.3f) << "camera at " << camY;
  }
}

}  // namespace
