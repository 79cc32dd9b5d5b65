/*
 * Picks the offer button's state each tick from the ad manager's readiness and the control's time
 * on screen, then paints the face and label to match. Readiness is tested first, so a late video
 * still replaces the waiting text.
 */
#include "app/scene/WatchButton.h"

#include "ads/AdManager.h"
#include "app/scene/Widgets.h"
#include "platform/Engine.h"
#include "platform/Input.h"
#include "platform/Ui.h"

namespace {
constexpr int kPatienceSeconds = 5;
}

void WatchButton::start() { update(); }

void WatchButton::update() {
  if (AdManager::Instance && AdManager::Instance->RewardedAdReady()) return Show(State::Ready);
  // How long the offer has waited: the ticks the button has been on screen since it opened.
  const auto* control = getComponent<platform::Control>();
  const int waited = control ? control->visibleTicks : 0;
  // Seconds become ticks: at a target of 60 per second the limit is 300, and NoFill shows from
  // visible tick 301.
  const int patience = kPatienceSeconds * gameObject().scene().engine().targetFrameRate();
  Show(waited > patience ? State::NoFill : State::Loading);
}

void WatchButton::Show(State state) {
  if (m_shown == state) return;
  m_shown = state;
  const bool ready = state == State::Ready;
  if (auto* face = getComponent<platform::Image>()) face->color = ready ? app::widgets::kButton : app::widgets::kButtonQuiet;
  if (platform::GameObject* label = gameObject().find("label"))
    if (auto* text = label->getComponent<platform::Text>())
      text->text = ready ? "Watch" : state == State::NoFill ? "No video available right now" : "Video loading...";
}
