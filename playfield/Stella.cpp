/*
 * Rolls the planet's size and colour, and on request may place a diamond above it. Init must run
 * before GeneratorDiamond, which measures from size.
 */
#include "playfield/Stella.h"

#include "platform/Physics.h"
#include "platform/Random.h"
#include "platform/Ui.h"
#include "playfield/DiamondSpawner.h"
#include "playfield/circleDiamond.h"

void Stella::Init() {
  using platform::Random;
  speed = 4;
  size = static_cast<float>(Random::range(60, 160));
  auto* image = getComponent<platform::Image>();
  if (image) image->size = {size, size};
  // Half the image's width: size 100 gives radius 50.
  if (auto* collider = getComponent<platform::CircleCollider>()) collider->radius = size * 0.5f;
  // Drawn even without an image, so the number of random draws stays the same.
  const float red = Random::range(0.0f, 1.0f);
  const float green = Random::range(0.0f, 1.0f);
  const float blue = Random::range(0.0f, 1.0f);
  if (image) {
    image->color = {red, green, blue, 1};
    if (image->material) image->material->setColor("_GlowColor", image->color);
  }
}

void Stella::GeneratorDiamond() {
  // Draws of 0 to 3 place a diamond.
  if (platform::Random::range(0, 10) > 3) return;
  platform::GameObject& d = DiamondSpawner::Instance().Add();
  const float y = gameObject().localPosition.y;
  const float g = platform::Random::range(35.0f, 45.0f);
  // The gap starts at the planet's top edge: y 200, size 100 and g 40 give 290.
  d.localPosition = {0, y + size * 0.5f + g, 0};
  if (auto* diamond = d.getComponent<circleDiamond>()) diamond->SetTarget(gameObject());
}
