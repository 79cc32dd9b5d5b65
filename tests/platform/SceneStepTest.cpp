#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/Engine.h"

using namespace platform;

namespace {

// Each component writes its name into the shared log when it starts and when it steps.
struct Log {
  std::vector<std::string> lines;
};

struct Stepper : Component {
  Stepper(Log& l, std::string n) : log(l), name(std::move(n)) {}
  Log& log;
  std::string name;
  std::function<void()> onUpdate;
  void start() override { log.lines.push_back(name + " start"); }
  void update() override {
    log.lines.push_back(name);
    if (onUpdate) onUpdate();
  }
};

// A component without an update of its own: stepping must not reach it, starting must.
struct StartOnly : Component {
  StartOnly(Log& l, std::string n) : log(l), name(std::move(n)) {}
  Log& log;
  std::string name;
  void start() override { log.lines.push_back(name + " start"); }
};

}  // namespace

TEST(SceneStep, ObjectsStepInCreationOrderAndComponentsInTheOrderAttached) {
  Engine engine;
  Log log;
  GameObject& first = engine.scene().create("first");
  GameObject& second = engine.scene().create("second");
  first.addComponent<Stepper>(log, "a");
  second.addComponent<Stepper>(log, "c");
  second.addComponent<StartOnly>(log, "s");
  engine.tick();
  // Attached to the older object later: it steps before every component of the newer one.
  first.addComponent<Stepper>(log, "b");
  engine.tick();
  log.lines.clear();
  engine.tick();
  EXPECT_EQ(log.lines, (std::vector<std::string>{"a", "b", "c"}));
}

TEST(SceneStep, WhatAStepChangesHoldsForTheRestOfThatStep) {
  Engine engine;
  Log log;
  GameObject& one = engine.scene().create("one");
  GameObject& two = engine.scene().create("two");
  GameObject& three = engine.scene().create("three");
  Stepper& a = one.addComponent<Stepper>(log, "a");
  one.addComponent<Stepper>(log, "a2");
  two.addComponent<Stepper>(log, "b");
  three.addComponent<Stepper>(log, "c");
  engine.tick();

  // A step that switches off its own object and a later one: neither steps further in this tick.
  a.onUpdate = [&] {
    one.setActive(false);
    three.setActive(false);
  };
  log.lines.clear();
  engine.tick();
  EXPECT_EQ(log.lines, (std::vector<std::string>{"a", "b"}));

  // A component attached during a step waits for its start; a destroyed object steps no more.
  one.setActive(true);
  three.setActive(true);
  a.onUpdate = [&] {
    two.addComponent<Stepper>(log, "new");
    engine.scene().destroy(three);
  };
  log.lines.clear();
  engine.tick();
  EXPECT_EQ(log.lines, (std::vector<std::string>{"a", "a2", "b", "new start"}));
  a.onUpdate = nullptr;
  log.lines.clear();
  engine.tick();
  EXPECT_EQ(log.lines, (std::vector<std::string>{"a", "a2", "b", "new"}));
}

TEST(SceneStep, ComponentsStartOnceWhateverSwitchesThemOnAndOff) {
  Engine engine;
  Log log;
  GameObject& parent = engine.scene().create("parent");
  parent.setActive(false);
  GameObject& child = engine.scene().create("child", &parent);
  child.addComponent<StartOnly>(log, "child");
  Stepper& toggled = engine.scene().create("toggled").addComponent<Stepper>(log, "toggled");
  toggled.setEnabled(false);
  GameObject& blinking = engine.scene().create("blinking");
  blinking.addComponent<StartOnly>(log, "blinking");
  engine.tick();
  EXPECT_EQ(log.lines, (std::vector<std::string>{"blinking start"}));

  // Switched off and on every tick, it starts nothing again; what a parent or a switch releases
  // starts in the tick it is released in.
  for (int i = 0; i < 3; ++i) {
    blinking.setActive(false);
    engine.tick();
    blinking.setActive(true);
    engine.tick();
  }
  EXPECT_EQ(log.lines, (std::vector<std::string>{"blinking start"}));
  parent.setActive(true);
  engine.tick();
  EXPECT_EQ(log.lines, (std::vector<std::string>{"blinking start", "child start"}));
  toggled.setEnabled(true);
  engine.tick();
  EXPECT_EQ(log.lines, (std::vector<std::string>{"blinking start", "child start", "toggled start", "toggled"}));

  // Moved under an active parent, an object whose component never started starts then.
  GameObject& away = engine.scene().create("away");
  away.setActive(false);
  GameObject& orphan = engine.scene().create("orphan", &away);
  orphan.addComponent<StartOnly>(log, "orphan");
  engine.tick();
  orphan.setParent(&parent);
  log.lines.clear();
  engine.tick();
  EXPECT_EQ(log.lines, (std::vector<std::string>{"orphan start", "toggled"}));
}
