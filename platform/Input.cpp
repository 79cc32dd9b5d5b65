/*
 * Turns the pointer, key and scripted events queued since the last tick into control presses, a
 * tap or a request for a pause. Controls join the list when attached and leave it when destroyed,
 * so its order is also the stacking order, the last entry on top. Each tick first ages the visible
 * controls, then serves the queue in order, where a modal overlay, the opening guard or a quiet
 * spell may swallow an event.
 */
#include "platform/Input.h"

#include <cmath>

#include <algorithm>

#include "platform/Engine.h"
#include "platform/core/Log.h"

namespace platform {

Control::Control(std::string controlName, Vec2 sz, std::function<void()> onPress)
    : size(sz), m_name(std::move(controlName)), m_onPress(std::move(onPress)) {}

// Registration waits for attachment, since the engine is reached through the object's scene. The
// input keeps a bare pointer, which the destructor takes back.
void Control::attached() {
  m_input = &gameObject().scene().engine().input();
  m_input->add(*this);
}

Control::~Control() {
  if (m_input) m_input->remove(*this);
}

void Input::remove(Control& c) { std::erase(m_controls, &c); }

bool Control::visible() const { return enabled() && gameObject().activeInHierarchy(); }

void Control::press() {
  pressedTicks = 8;
  if (m_onPress) m_onPress();
}

// With a guard of 30 ticks, the last guarded tick gives 30/31, about 0.97, and tick 31 gives 1.
float Control::easedIn() const {
  if (!m_guardedOpen) return 1.0f;
  // Fully in place on the first tick it takes presses.
  return std::clamp(static_cast<float>(visibleTicks) / static_cast<float>(Input::kPressGuardTicks + 1), 0.0f, 1.0f);
}

bool Control::hit(Vec2 p) const {
  // Canvas objects are laid out in canvas units relative to their parents.
  const Vec3 c = gameObject().worldPosition();
  // Edges count as hits: a width of 40 centred on x = 100 takes 80 to 120.
  return std::fabs(p.x - c.x) <= size.x * 0.5f && std::fabs(p.y - c.y) <= size.y * 0.5f;
}

void Input::queuePointerDown(Vec2 canvasPoint) { m_pending.push_back({Pending::Point, canvasPoint, {}}); }
void Input::queueTap() { m_pending.push_back({Pending::Tap, {}, {}}); }
void Input::queuePress(std::string controlName) { m_pending.push_back({Pending::Press, {}, std::move(controlName)}); }
void Input::queueKey(Key key) { m_pending.push_back({Pending::KeyDown, {}, {}, key}); }
void Input::queueFocusLost() { m_pending.push_back({Pending::FocusLost, {}, {}}); }

Control* Input::topmost(bool Control::*flag, const Control* overlay) const {
  Control* top = nullptr;
  for (Control* c : m_controls)
    if (c->*flag && c->visible() && inside(*c, overlay)) top = c;
  return top;
}

bool Input::pressGuarded(Control& c) {
  if (guardedNow(c)) {
    Log::info("press of '" + c.controlName() + "' ignored: it came right after the panel opened");
    return false;
  }
  c.press();
  m_tookInput = true;
  // Counted down at the start of each tick, this one included.
  if (c.tapQuietTicks > 0) m_tapQuietTicks = std::max(m_tapQuietTicks, c.tapQuietTicks + 1);
  return true;
}

Control* Input::findVisible(const std::string& name) const {
  // Of several visible controls sharing a name the earliest in the list wins, unlike a pointer
  // press, which takes the last.
  for (Control* c : m_controls)
    if (c->visible() && c->controlName() == name) return c;
  return nullptr;
}

const Control* Input::modalOverlay() const {
  const Control* top = nullptr;
  for (const Control* c : m_controls)
    if (c->modal && c->visible()) top = c;
  return top;
}

namespace {
const GameObject& rootOf(const GameObject& o) {
  const GameObject* at = &o;
  while (at->parent()) at = at->parent();
  return *at;
}
}  // namespace

// Belonging means having the same root object, so an overlay that shares its root with other
// controls leaves those pressable too.
bool Input::inside(const Control& c, const Control* overlay) {
  // The overlay's whole tree (its own buttons) stays pressable.
  return !overlay || &rootOf(c.gameObject()) == &rootOf(overlay->gameObject());
}

bool Input::guarded(const Control& c) const {
  // Asked between ticks: a control not yet seen visible by a tick appears in the next one.
  if (!c.visible() || c.visibleTicks == 0) return m_tookInput;
  // The next tick will count one more: at 29 a press is still refused, at 30 it goes through.
  return c.m_guardedOpen && c.visibleTicks + 1 <= kPressGuardTicks;
}

bool Input::guardedNow(const Control& c) const { return c.m_guardedOpen && c.visibleTicks <= kPressGuardTicks; }

void Input::tap() {
  if (m_tapQuietTicks > 0) {
    Log::info("tap ignored: the run has just resumed");
    return;
  }
  m_down = true;
  m_tookInput = true;
}

void Input::process(SoundOutput& sound) {
  m_down = false;
  m_pauseAsked = false;
  for (Control* c : m_controls) {
    c->visibleTicks = c->visible() ? c->visibleTicks + 1 : 0;
    // Hiding resets the count, so a control shown again is judged anew by whether input had been
    // taken before this tick's events.
    if (c->visibleTicks == 1) c->m_guardedOpen = m_tookInput;
  }
  // A press with tapQuietTicks of 2 stores 3, so taps are ignored for the rest of that tick and
  // the two after it.
  if (m_tapQuietTicks > 0) --m_tapQuietTicks;
  for (auto& p : m_pending) {
    // Looked up again for each event, because a press earlier in the queue may have opened or
    // closed an overlay.
    const Control* overlay = modalOverlay();
    switch (p.kind) {
      case Pending::Tap:
        if (!overlay) tap();
        break;
      case Pending::Press:
        if (Control* c = findVisible(p.name); !c)
          Log::info("press of '" + p.name + "' ignored: no such control is visible");
        else if (!inside(*c, overlay))
          Log::info("press of '" + p.name + "' ignored: an overlay covers it");
        else
          pressGuarded(*c);
        break;
      case Pending::FocusLost:
        m_pauseAsked = true;
        break;
      case Pending::KeyDown:
        if (p.key == Key::Mute) {
          sound.toggleMuted();
        } else if (Control* c = topmost(p.key == Key::Main ? &Control::primary : &Control::back, overlay)) {
          pressGuarded(*c);
        } else if (p.key == Key::Main) {
          if (!overlay) tap();
        } else {
          m_pauseAsked = overlay == nullptr;
        }
        break;
      case Pending::Point: {
        // The topmost (last made) visible control under the point takes the press.
        Control* hitControl = nullptr;
        for (Control* c : m_controls)
          if (c->visible() && inside(*c, overlay) && c->hit(p.point)) hitControl = c;
        // A control that is hit uses up the press even when its guard refuses it, so no tap
        // reaches the game.
        if (hitControl) {
          pressGuarded(*hitControl);
        } else if (!overlay) {
          tap();
        }
        break;
      }
    }
  }
  m_pending.clear();
  for (Control* c : m_controls)
    if (c->pressedTicks > 0) --c->pressedTicks;
}

}  // namespace platform
