/*
 * Carries a diamond around its planet each frame and switches it between play and retirement.
 * Retirement only sets a flag and hides the image; the target stays, so update goes on orbiting.
 */
#include "playfield/circleDiamond.h"

#include "platform/Random.h"
#include "platform/Time.h"
#include "platform/Ui.h"
#include "playfield/BallMotion.h"

void circleDiamond::start() {
  w = 0;
  speed = static_cast<float>(platform::Random::range(3, 6));
}

void circleDiamond::SetTarget(platform::GameObject& go) {
  m_target = go.ref();
  // The present distance becomes the orbit radius, so the diamond must be placed before this call.
  radius = (gameObject().localPosition - go.localPosition).length();
}

void circleDiamond::Retire() {
  m_retired = true;
  if (auto* image = getComponent<platform::Image>()) image->setEnabled(false);
}

void circleDiamond::ReturnToPlay() {
  m_retired = false;
  if (auto* image = getComponent<platform::Image>()) image->setEnabled(true);
}

void circleDiamond::update() {
  platform::GameObject* planet = m_target.get();
  if (!planet) return;
  // The ball's orbit step, bit for bit.
  const platform::Vec2 offset = BallMotion::OrbitOffset(w, speed, platform::Time::deltaTime(), radius);
  x = offset.x;
  y = offset.y;
  gameObject().localPosition = platform::Vec3{x, y, 0} + planet->localPosition;
}
