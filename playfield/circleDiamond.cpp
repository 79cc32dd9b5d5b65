#include "playfield/circleDiamond.h"

#include <cmath>

#include "platform/Random.h"
#include "platform/core/PortableMath.h"
#include "platform/Time.h"
#include "platform/Ui.h"

void circleDiamond::start() {
  w = 0;
  speed = static_cast<float>(platform::Random::range(3, 6));
}

void circleDiamond::SetTarget(platform::GameObject& go) {
  m_target = go.ref();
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
  w = w + speed * platform::Time::deltaTime();
  double s, c;
  platform::portable::sinCos(w, s, c);
  x = static_cast<float>(c) * radius;
  y = static_cast<float>(s) * radius;
  gameObject().localPosition = platform::Vec3{x, y, 0} + planet->localPosition;
}
