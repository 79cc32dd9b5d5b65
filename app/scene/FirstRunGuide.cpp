#include "app/scene/FirstRunGuide.h"

#include "game/GameManager.h"
#include "platform/storage/Prefs.h"
#include "playfield/circleBall.h"

void FirstRunGuide::start() {
  for (int i = 0; i < kDots; ++i) {
    platform::GameObject& dot = gameObject().scene().create("aimDot", &gameObject());
    const float fade = 1.0f - static_cast<float>(i) / kDots;
    dot.addComponent<platform::Image>(platform::Shape::Disc, platform::Vec2{9, 9}, platform::Color{1, 1, 1, 0.45f * fade});
    dot.setActive(false);
    m_dots[static_cast<std::size_t>(i)] = &dot;
  }
  m_ball = player ? player->getComponent<circleBall>() : nullptr;
}

void FirstRunGuide::update() {
  const GameManager* gm = GameManager::Instance;
  // "RUNS" counts the runs begun, the one in play included.
  const bool guided = platform::Prefs::current().getInt("RUNS", 0) <= kGuidedRuns;
  const bool circling = gm && m_ball && gm->isPlaying && player->activeInHierarchy() && m_ball->target();
  const bool shown = guided && circling;
  if (hint) hint->setActive(shown);
  // The release goes along the last orbit step (the ball's velocity while it circles).
  const platform::Vec2 v = m_ball ? m_ball->velocity : platform::Vec2{};
  const float length = v.length();
  const bool aimed = shown && length > 1e-4f;
  for (int i = 0; i < kDots; ++i) {
    platform::GameObject* dot = m_dots[static_cast<std::size_t>(i)];
    dot->setActive(aimed);
    if (!aimed) continue;
    const float d = kDotSpacing * static_cast<float>(i + 1);
    // Just behind the ball and the planets (farther from the camera).
    dot->localPosition = {player->localPosition.x + v.x / length * d, player->localPosition.y + v.y / length * d, 1};
  }
}
