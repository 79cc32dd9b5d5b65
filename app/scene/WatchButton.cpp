#include "app/scene/WatchButton.h"

#include "ads/AdManager.h"
#include "app/scene/Widgets.h"
#include "platform/Ui.h"

void WatchButton::start() { update(); }

void WatchButton::update() { Show(AdManager::Instance && AdManager::Instance->RewardedAdReady()); }

void WatchButton::Show(bool ready) {
  if (m_shown == static_cast<int>(ready)) return;
  m_shown = static_cast<int>(ready);
  if (auto* face = getComponent<platform::Image>()) face->color = ready ? app::widgets::kButton : app::widgets::kButtonQuiet;
  if (platform::GameObject* label = gameObject().find("label"))
    if (auto* text = label->getComponent<platform::Text>()) text->text = ready ? "Watch" : "Video loading...";
}
