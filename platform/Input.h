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
class SoundOutput;

// A pressable widget. Its rectangle is in canvas units (see Canvas in Ui.h), centred on the object.
class Control : public Component {
 public:
  Control(std::string controlName, Vec2 size, std::function<void()> onPress);
  ~Control() override;
  const std::string& controlName() const { return m_name; }
  // A control of a template's copy takes the name of its place (the row it stands in).
  void rename(std::string controlName) { m_name = std::move(controlName); }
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
  // The control that Space, Enter or a pad's A presses, and the one that Escape or B presses,
  // when it is the topmost visible such control.
  bool primary = false;
  bool back = false;
  // Ticks in a row this control has been visible at the start of input processing.
  int visibleTicks = 0;
  // Ticks after a press of this control in which no tap reaches the game (the resumed run's ball
  // is not released by the second half of the gesture that resumed it).
  int tapQuietTicks = 0;
  // How far the control has come in easing in after its panel opened: 0 just opened, 1 pressable.
  float easedIn() const;

  void attached() override;

 private:
  friend class Input;
  bool m_guardedOpen = false;  // it appeared after input was taken, so its first ticks are guarded
  std::string m_name;
  std::function<void()> m_onPress;
  Input* m_input = nullptr;  // the engine's, once attached
};

// Keys and pad buttons the game answers, by what they mean to it.
enum class Key {
  Main,  // Space, Enter, a pad's A: presses the panel's main button, or taps
  Back,  // Escape, a pad's B or Start: presses the panel's back button, or asks for a pause
  Mute,  // M: sound off and on
};

class Input {
 public:
  // A control that appeared this many ticks ago or fewer ignores presses, however old the input
  // is: neither the second half of the double tap that opened its panel nor a reflex tap of a
  // player still playing (the loss panel opens under a tapping finger) answers it. The controls
  // shown at launch, before any input was taken, are pressable at once: nothing opened them.
  static constexpr int kPressGuardTicks = 30;

  // Backends and scripts queue what happened; the engine reads it at the start of the tick.
  void queuePointerDown(Vec2 canvasPoint);  // a mouse button or touch at a point
  void queueTap();                          // a tap that no control can take (space bar, script)
  void queuePress(std::string controlName); // a scripted press of a named control
  void queueKey(Key key);
  void queueFocusLost();                    // the window lost focus or was minimised

  // Runs at the start of a tick: hands presses to controls, the rest becomes the tap.
  void process(SoundOutput& sound);
  bool pointerWentDown() const { return m_down; }
  // This tick a pause was asked for: a back key with nothing to go back to, or focus lost.
  bool pauseAsked() const { return m_pauseAsked; }

  // Whether a press on c in the next tick would come too soon after c appeared, and so be ignored.
  bool guarded(const Control& c) const;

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
    enum Kind { Point, Tap, Press, KeyDown, FocusLost } kind;
    Vec2 point;
    std::string name;
    Key key = Key::Main;
  };
  // The topmost visible control with the flag, that an overlay leaves pressable.
  Control* topmost(bool Control::*flag, const Control* overlay) const;
  // Presses c unless the guard keeps it; says whether it was pressed.
  bool pressGuarded(Control& c);
  bool guardedNow(const Control& c) const;  // the same, inside process()
  // A tap (pointer, Space, script) that reaches the game unless a quiet spell is running.
  void tap();
  std::vector<Pending> m_pending;
  bool m_down = false;
  bool m_pauseAsked = false;
  bool m_tookInput = false;  // a tap or a press has been acted on since launch
  int m_tapQuietTicks = 0;   // ticks left in which taps are ignored
};

}  // namespace platform
