#pragma once
// A press of a named control made the way a person makes one: once any video holding the game has
// ended (nothing moves meanwhile) and once a panel that has just opened takes presses, so that the
// press right after the one that opened it is not ignored. Every wait is bounded; then one tick.
#include <string>

#include "platform/Engine.h"
#include "platform/Input.h"

namespace testsupport {

inline void pressAsAPerson(platform::Engine& engine, const std::string& control) {
  for (int i = 0; i < 60 * 60; ++i) {
    const platform::Control* c = engine.input().findVisible(control);
    if (!engine.held() && (!c || !engine.input().guarded(*c))) break;
    engine.tick();
  }
  engine.input().queuePress(control);
  engine.tick();
}

}  // namespace testsupport
