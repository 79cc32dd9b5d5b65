/*
 * Builds texts, backdrop panels and buttons as scene objects under a given parent. A button is an
 * image, a control of the same size and a child text named "label", the name SoundToggle and
 * WatchButton look up to change the wording.
 */
#include "app/scene/Widgets.h"

#include "platform/Engine.h"

namespace app::widgets {

platform::Text& text(platform::Scene& scene, platform::GameObject& parent, const std::string& name,
                     platform::Vec3 at, const std::string& content, float fontSize, platform::Color color,
                     platform::Align align) {
  platform::GameObject& o = scene.create(name, &parent);
  o.localPosition = at;
  return o.addComponent<platform::Text>(content, color, fontSize, align);
}

platform::GameObject& menu(platform::Scene& scene, platform::GameObject& parent, const std::string& name, bool shown) {
  platform::GameObject& o = scene.create(name, &parent);
  o.setActive(shown);
  o.addComponent<platform::Backdrop>(kBackdrop);
  return o;
}

platform::GameObject& button(platform::Scene& scene, platform::GameObject& parent, const std::string& controlName,
                             const std::string& label, platform::Vec3 at, std::function<void()> onPress,
                             platform::Color color, platform::Vec2 size, float fontSize) {
  platform::GameObject& o = scene.create(controlName + "Button", &parent);
  o.localPosition = at;
  o.addComponent<platform::Image>(platform::Shape::RoundedRect, size, color);
  // Every button answers a press with a click, before whatever the press sets off.
  platform::Engine& engine = scene.engine();
  std::shared_ptr<platform::AudioClip> click = engine.assets().loadClip("Sounds/click");
  // The handler shares ownership of the clip but holds the engine by reference, so the engine must
  // outlive it. A null clip or an empty onPress is skipped.
  o.addComponent<platform::Control>(controlName, size, [&engine, click, onPress = std::move(onPress)] {
    if (click) engine.sound().play(*click);
    if (onPress) onPress();
  });
  // The side margin scales with the width: 300 wide leaves 272 for the text, 150 wide leaves 136.
  text(scene, o, "label", {0, 0, 0}, label, fontSize).maxWidth = size.x - 28 * size.x / kButtonSize.x;
  return o;
}

}  // namespace app::widgets
