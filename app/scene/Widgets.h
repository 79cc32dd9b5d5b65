#pragma once
// Small builders for the widgets of the UI canvas (canvas units: 540 x 960, origin centre, y up).
#include <functional>
#include <string>

#include "platform/Input.h"
#include "platform/Scene.h"
#include "platform/Ui.h"

namespace app::widgets {

inline constexpr platform::Color kWhite{1, 1, 1, 1};
inline constexpr platform::Color kBackdrop{0.04f, 0.05f, 0.12f, 0.78f};
inline constexpr platform::Color kButton{0.22f, 0.52f, 0.95f, 1};
inline constexpr platform::Color kButtonQuiet{0.32f, 0.35f, 0.45f, 1};
inline constexpr platform::Color kHighlight{1, 0.83f, 0.25f, 1};
inline constexpr platform::Vec2 kButtonSize{300, 84};
inline constexpr float kHudBandTop = 480, kHudBandHeight = 104;  // the HUD's band along the top edge

platform::Text& text(platform::Scene& scene, platform::GameObject& parent, const std::string& name,
                     platform::Vec3 at, const std::string& content, float fontSize,
                     platform::Color color = kWhite, platform::Align align = platform::Align::Center);

// A full-screen panel with a backdrop; inactive when shown is false.
platform::GameObject& menu(platform::Scene& scene, platform::GameObject& parent, const std::string& name, bool shown);

// A rounded button with a label and a control of that name calling onPress.
platform::GameObject& button(platform::Scene& scene, platform::GameObject& parent, const std::string& controlName,
                             const std::string& label, platform::Vec3 at, std::function<void()> onPress,
                             platform::Color color = kButton, platform::Vec2 size = kButtonSize, float fontSize = 34);

}  // namespace app::widgets
