#pragma once
// Input: "the primary pointer went down this tick", after visible controls had their chance to
// take the press. A press on a visible control goes to that control and is not a tap.
#include <functional>
#include <string>
#include <vector>

#include "platform/Math.h"
#include "platform/Scene.h"

namespace platform {

class Input;

// A pressable widget. Its rectangle is in canvas units (see Canvas in Ui.h), centred on the object.
class Control : public Component {
 public:
  Control(std::string controlName, Vec2 size, std::function<void()> onPress);
  ~Control() override;
  const std::string& controlName() const { return m_name; }
  Vec2 size;
  bool visible() const;
  void press();
  // Whether a press at this canvas point lands on the control.
  bool hit(Vec2 canvasPoint) const;
  // Ticks left of the pressed look, for drawing.
  int pressedTicks = 0;
  // A full-screen overlay (the house video): while it is visible, taps and presses of controls
  // outside its tree are swallowed, as nothing under it can be touched.
  bool modal = false;

  void attached() override;

 private:
  std::string m_name;
  std::function<void()> m_onPress;
  Input* m_input = nullptr;  // the engine's, once attached
};

class Input {
 public:
  // Backends and scripts queue what happened; the engine reads it at the start of the tick.
  void queuePointerDown(Vec2 canvasPoint);  // a mouse button or touch at a point
  void queueTap();                          // a tap that no control can take (space bar, script)
  void queuePress(std::string controlName); // a scripted press of a named control

  // Runs at the start of a tick: hands presses to controls, the rest becomes the tap.
  void process();
  bool pointerWentDown() const { return m_down; }

  // The visible control of that name, if any.
  Control* findVisible(const std::string& name) const;

  void add(Control& c) { m_controls.push_back(&c); }
  void remove(Control& c);

 private:
  // The topmost visible modal control, if any, and whether c lies inside it.
  const Control* modalOverlay() const;
  static bool inside(const Control& c, const Control* overlay);
  std::vector<Control*> m_controls;  // in the order they were made: later ones lie on top
  struct Pending {
    enum Kind { Point, Tap, Press } kind;
    Vec2 point;
    std::string name;
  };
  std::vector<Pending> m_pending;
  bool m_down = false;
};

}  // namespace platform
