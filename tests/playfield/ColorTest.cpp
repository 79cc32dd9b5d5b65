// The two colour effects write cycling vertex colours into the object's own mesh.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/Engine.h"
#include "platform/Mesh.h"
#include "playfield/ColorChanger.h"
#include "playfield/ColorChangerVertex.h"

using platform::Color;

TEST(ColourCycle, FormulaAtTheStartOfTheScene) {
  EXPECT_EQ(ColorChanger::Cycle(0, 0), (Color{0, 0, 0, 1}));
  const Color c = ColorChanger::Cycle(3.0f / 3, 0);
  EXPECT_NEAR(c.r, 0.841f, 1e-3);
  EXPECT_NEAR(c.g, 0.841f, 1e-3);
  EXPECT_NEAR(c.b, 0.841f, 1e-3);
  const Color later = ColorChanger::Cycle(0.5f, 2);
  EXPECT_FLOAT_EQ(later.r, std::fabs(std::sin(2.5f)));
  EXPECT_FLOAT_EQ(later.g, std::fabs(std::sin(0.5f + 0.9f)));
  EXPECT_FLOAT_EQ(later.b, std::fabs(std::sin(0.5f + 2.4f)));
}

TEST(ColourCycle, EffectsTintTheirOwnCopyOfTheMesh) {
  platform::Engine engine;
  const auto shared = platform::makeGridMesh(4, 2, 2, 1);  // vertices at x -2..2, y -1..1
  auto& whole = engine.scene().create("whole");
  whole.localPosition = {3, 0, 0};  // world distance 3: phase 1
  whole.addComponent<platform::MeshFilter>(shared);
  whole.addComponent<ColorChanger>();
  auto& bands = engine.scene().create("bands");
  bands.addComponent<platform::MeshFilter>(shared);
  bands.addComponent<ColorChangerVertex>();
  engine.tick();
  engine.tick();
  const float t = static_cast<float>(engine.timeSinceLoad());

  const auto& one = whole.getComponent<platform::MeshFilter>()->mesh->colors;
  for (const Color& c : one) EXPECT_EQ(c, ColorChanger::Cycle(1, t));

  const auto& mesh = *bands.getComponent<platform::MeshFilter>()->mesh;
  for (std::size_t i = 0; i < mesh.vertices.size(); ++i)
    EXPECT_EQ(mesh.colors[i], ColorChanger::Cycle(mesh.vertices[i].length(), t)) << i;
  // Mirror-image vertices lie at the same distance and share their colour; the centre differs.
  EXPECT_EQ(mesh.colors[0], mesh.colors[5]);
  EXPECT_NE(mesh.colors[0], mesh.colors[1]);
  // The template mesh is untouched.
  EXPECT_EQ(shared->colors[0], Color{});
}

TEST(ColourCycle, StaysExactLongAfterTheSceneLoaded) {
  // Over a day into a session the angles are large; the colour must still be the sine of the true
  // angle, not of one rounded to single precision (which would be off by up to a few thousandths).
  for (const float t : {86400.25f, 1.0e6f + 0.5f}) {
    for (const float m : {0.0f, 0.3f, 2.0f}) {
      const Color c = ColorChanger::Cycle(m, t);
      const auto exact = [&](float rate) {
        return static_cast<float>(std::fabs(std::sin(static_cast<long double>(m) + static_cast<long double>(rate) * t)));
      };
      EXPECT_NEAR(c.r, exact(1.0f), 2e-6) << t << " " << m;
      EXPECT_NEAR(c.g, exact(0.45f), 2e-6) << t << " " << m;
      EXPECT_NEAR(c.b, exact(1.2f), 2e-6) << t << " " << m;
    }
  }
}
