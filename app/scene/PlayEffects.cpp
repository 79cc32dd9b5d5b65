#include "app/scene/PlayEffects.h"

#include <charconv>
#include <cmath>
#include <string>

#include "game/GameManager.h"
#include "game/UIManager.h"
#include "playfield/circleBall.h"

namespace {

using platform::Color;
using platform::GameObject;
using platform::Vec3;

// Behind the planets and the ball (farther from the camera) or just in front of them.
constexpr float kBehind = 1, kInFront = -1;
constexpr Color kTrailColor{0.85f, 0.9f, 1.0f, 1};
constexpr Color kDiamondColor{0.55f, 0.95f, 1.0f, 1};

GameObject& piece(GameObject& parent, const char* name) {
  GameObject& o = parent.scene().create(name, &parent);
  o.setActive(false);
  return o;
}

}  // namespace

void PlayEffects::start() {
  GameObject& self = gameObject();
  for (int i = 0; i < kTrailLength; ++i) {
    GameObject& dot = piece(self, "trail");
    m_dots[static_cast<std::size_t>(i)] = {&dot, &dot.addComponent<platform::Image>(platform::Shape::Disc, platform::Vec2{30, 30}, kTrailColor)};
  }
  m_pulse = &piece(self, "landingPulse");
  m_pulseImage = &m_pulse->addComponent<platform::Image>(platform::Shape::Disc, platform::Vec2{100, 100}, Color{1, 1, 1, 0});
  m_plusOne = &piece(self, "pickupPlusOne");
  // Large and bright enough to read at a glance while the eye follows the ball.
  m_plusOneText = &m_plusOne->addComponent<platform::Text>("+1", kDiamondColor, 84);
  for (int i = 0; i < kSparks; ++i) {
    GameObject& spark = piece(self, "pickupSpark");
    m_sparks[static_cast<std::size_t>(i)] = {&spark, &spark.addComponent<platform::Image>(platform::Shape::Diamond, platform::Vec2{16, 16}, kDiamondColor)};
  }
}

void PlayEffects::update() {
  const GameManager* gm = GameManager::Instance;
  if (player != m_ballObject) {
    m_ballObject = player;
    m_ball = player ? player->getComponent<circleBall>() : nullptr;
  }
  const circleBall* ball = m_ball;
  if (!gm || !ball) return;
  const bool playing = gm->isPlaying && player->activeInHierarchy();

  // A landing: the ball has a planet it had not a tick ago.
  GameObject* target = ball->target();
  if (playing && target && target != m_lastTarget.get()) {
    m_pulsePlanet = target->ref();
    const auto* image = target->getComponent<platform::Image>();
    m_pulseSize = image ? image->size.x : 100;
    if (image) m_pulseImage->color = {image->color.r, image->color.g, image->color.b, 0};
    m_pulseAge = 0;
  }
  if (target != m_lastTarget.get()) m_lastTarget = target ? target->ref() : platform::ObjectRef{};

  // A pickup: the count shown went up during play (a video's reward comes while no run is in play).
  if (const UIManager* ui = UIManager::Instance; ui && ui->diamondText) {
    const std::string& shown = ui->diamondText->text;
    int count = 0;
    std::from_chars(shown.data(), shown.data() + shown.size(), count);
    if (playing && m_lastCount >= 0 && count > m_lastCount) {
      m_pickupAt = player->localPosition;
      m_pickupAge = 0;
    }
    m_lastCount = count;
  }

  StepTrail(playing && !target);
  StepPulse();
  StepPickup();
}

void PlayEffects::StepTrail(bool flying) {
  m_history[static_cast<std::size_t>(m_head)] = {player->localPosition, flying};
  m_head = (m_head + 1) % kTrailLength;
  // Dot i shows the ball as it was i + 1 ticks ago, smaller and fainter the older it is.
  for (int i = 0; i < kTrailLength; ++i) {
    const Sample& s = m_history[static_cast<std::size_t>((m_head - 2 - i + 2 * kTrailLength) % kTrailLength)];
    const Piece& dot = m_dots[static_cast<std::size_t>(i)];
    const bool shown = s.flying && i < kTrailLength - 1;
    dot.object->setActive(shown);
    if (!shown) continue;
    const float fade = 1.0f - static_cast<float>(i + 1) / static_cast<float>(kTrailLength);
    dot.object->localPosition = {s.at.x, s.at.y, kBehind};
    const float size = 10 + 22 * fade;
    dot.image->size = {size, size};
    dot.image->color.a = 0.5f * fade;
  }
}

void PlayEffects::StepPulse() {
  const GameObject* planet = m_pulsePlanet.get();
  const bool shown = planet && m_pulseAge < kPulseTicks;
  m_pulse->setActive(shown);
  if (!shown) return;
  const float k = static_cast<float>(m_pulseAge++) / static_cast<float>(kPulseTicks);
  // A ring of light that swells out from behind the planet and fades.
  const float size = m_pulseSize * (1.1f + 0.7f * k);
  m_pulse->localPosition = {planet->localPosition.x, planet->localPosition.y, kBehind};
  m_pulseImage->size = {size, size};
  m_pulseImage->color.a = 0.55f * (1 - k) * (1 - k);
}

void PlayEffects::StepPickup() {
  const bool shown = m_pickupAge < kPickupTicks;
  m_plusOne->setActive(shown);
  for (const Piece& spark : m_sparks) spark.object->setActive(shown && m_pickupAge < kPickupTicks / 2);
  if (!shown) return;
  const float k = static_cast<float>(m_pickupAge++) / static_cast<float>(kPickupTicks);
  m_plusOne->localPosition = {m_pickupAt.x, m_pickupAt.y + 40 + 70 * k, kInFront};
  // Fully seen for the first half, then fading.
  m_plusOneText->color.a = k < 0.5f ? 1.0f : 1 - (2 * k - 1) * (2 * k - 1);
  for (int i = 0; i < kSparks; ++i) {
    const float a = 0.785398f + 1.570796f * static_cast<float>(i);
    const float r = 20 + 120 * k;
    const Piece& spark = m_sparks[static_cast<std::size_t>(i)];
    spark.object->localPosition = {m_pickupAt.x + r * std::cos(a), m_pickupAt.y + r * std::sin(a), kInFront};
    spark.image->color.a = 1 - 2 * k;
  }
}
