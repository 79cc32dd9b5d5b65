#include "platform/Input.h"

#include <cmath>

#include "platform/Log.h"

namespace platform {

Control::Control(std::string controlName, Vec2 sz, std::function<void()> onPress)
    : size(sz), m_name(std::move(controlName)), m_onPress(std::move(onPress)) {}

bool Control::visible() const { return enabled() && gameObject().activeInHierarchy(); }

void Control::press() {
  pressedTicks = 8;
  if (m_onPress) m_onPress();
}

bool Control::hit(Vec2 p) const {
  // Canvas objects are laid out in canvas units relative to their parents.
  const Vec3 c = gameObject().worldPosition();
  return std::fabs(p.x - c.x) <= size.x * 0.5f && std::fabs(p.y - c.y) <= size.y * 0.5f;
}

void Input::queuePointerDown(Vec2 canvasPoint) { m_pending.push_back({Pending::Point, canvasPoint, {}}); }
void Input::queueTap() { m_pending.push_back({Pending::Tap, {}, {}}); }
void Input::queuePress(std::string controlName) { m_pending.push_back({Pending::Press, {}, std::move(controlName)}); }

Control* Input::findVisible(Scene& scene, const std::string& name) {
  for (const auto& o : scene.objects()) {
    if (!o->activeInHierarchy()) continue;
    for (const auto& c : o->components())
      if (auto* control = dynamic_cast<Control*>(c.get()); control && control->visible() && control->controlName() == name)
        return control;
  }
  return nullptr;
}

void Input::process(Scene& scene) {
  m_down = false;
  for (auto& p : m_pending) {
    switch (p.kind) {
      case Pending::Tap:
        m_down = true;
        break;
      case Pending::Press:
        if (Control* c = findVisible(scene, p.name))
          c->press();
        else
          Log::info("press of '" + p.name + "' ignored: no such control is visible");
        break;
      case Pending::Point: {
        // The topmost (last made) visible control under the point takes the press.
        Control* hitControl = nullptr;
        for (const auto& o : scene.objects()) {
          if (!o->activeInHierarchy()) continue;
          for (const auto& c : o->components())
            if (auto* control = dynamic_cast<Control*>(c.get()); control && control->visible() && control->hit(p.point))
              hitControl = control;
        }
        if (hitControl)
          hitControl->press();
        else
          m_down = true;
        break;
      }
    }
  }
  m_pending.clear();
  for (const auto& o : scene.objects())
    for (const auto& c : o->components())
      if (auto* control = dynamic_cast<Control*>(c.get()); control && control->pressedTicks > 0) --control->pressedTicks;
}

}  // namespace platform
