/*
 * Builds the small scene the drawing tests share: a perspective camera, a scaled root for planets
 * and a canvas for text. Objects are added through the engine's scene, and the Playfield keeps
 * pointers to the main ones, so they are usable only while its engine lives.
 */
#include "DrawFixture.h"

#include <algorithm>
#include <cmath>

namespace drawtest {

Playfield::Playfield() {
  auto& scene = engine.scene();
  camera = &scene.create("Main Camera");
  camera->localPosition = {0, 0, -10};
  auto& cam = camera->addComponent<platform::Camera>();
  cam.fieldOfView = 60;
  cam.aspect = 9.0f / 16.0f;
  stellaRoot = &scene.create("stellaRoot");
  // A planet of size 100 thus spans one world unit.
  stellaRoot->localScale = {0.01f, 0.01f, 0.01f};
  canvas = &scene.create("Canvas");
  canvas->addComponent<platform::Canvas>();
}

platform::GameObject& Playfield::planet(platform::Vec2 local, float size, platform::Color color, platform::Color glow) {
  auto& o = engine.scene().create("stella", stellaRoot);
  o.localPosition = {local.x, local.y, 0};
  auto& image = o.addComponent<platform::Image>(platform::Shape::Disc, platform::Vec2{size, size}, color);
  // A material per planet keeps one planet's glow colour from changing another's.
  image.material = std::make_shared<platform::Material>();
  image.material->setColor("_GlowColor", glow);
  image.glow = true;
  return o;
}

platform::GameObject& Playfield::text(const std::string& utf8, platform::Vec2 canvasAt, float fontSize) {
  auto& o = engine.scene().create("text", canvas);
  o.localPosition = {canvasAt.x, canvasAt.y, 0};
  o.addComponent<platform::Text>(utf8, platform::Color{1, 1, 1, 1}, fontSize);
  return o;
}

platform::Vec2 Playfield::projected(const platform::Viewport& view, platform::Vec3 world) const {
  const platform::Vec3 n = camera->getComponent<platform::Camera>()->project(world);
  // Maps -1..1 to pixels and flips y, which grows downwards in the picture: (0, 0) in a 540x960
  // view at the origin gives (270, 480).
  return {view.x + (n.x + 1) * 0.5f * view.w, view.y + (1 - n.y) * 0.5f * view.h};
}

float distance(platform::Color a, platform::Color b) {
  // The largest channel difference; alpha is ignored.
  return std::max({std::fabs(a.r - b.r), std::fabs(a.g - b.g), std::fabs(a.b - b.b)});
}

}  // namespace drawtest
