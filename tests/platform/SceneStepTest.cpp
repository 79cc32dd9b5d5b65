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

TEST(SceneStep, TheStructureVersionMovesWithTheStructureAndOnlyWithIt) {
  Engine engine;
  Log log;
  Scene& scene = engine.scene();
  GameObject& root = scene.create("root");
  GameObject& a = scene.create("a", &root);
  GameObject& b = scene.create("b");
  engine.tick();
  // Switching objects on and off, moving them and ticking change nothing of the structure.
  const std::uint64_t before = scene.structureVersion();
  a.setActive(false);
  a.setActive(true);
  a.localPosition = {1, 2, 3};
  b.setParent(&root);
  const std::uint64_t moved = scene.structureVersion();
  EXPECT_NE(moved, before) << "a new parent is a change";
  b.setParent(&root);
  engine.tick();
  EXPECT_EQ(scene.structureVersion(), moved) << "the same parent again, or a tick, is none";
  // Every kind of change moves it.
  const auto changes = [&](const char* what, const std::function<void()>& change) {
    const std::uint64_t was = scene.structureVersion();
    change();
    EXPECT_NE(scene.structureVersion(), was) << what;
  };
  changes("a component attached", [&] { a.addComponent<StartOnly>(log, "a"); });
  changes("an object made", [&] { scene.create("c", &root); });
  changes("an object destroyed", [&] { scene.destroy(b); });
  changes("the destroyed one released", [&] { engine.tick(); });
  // Each scene counts its own: another engine's scene changing leaves this one's walk valid.
  const std::uint64_t mine = scene.structureVersion();
  {
    Engine other;
    GameObject& elsewhere = other.scene().create("elsewhere");
    elsewhere.addComponent<StartOnly>(log, "elsewhere");
    other.scene().destroy(elsewhere);
    other.tick();
  }
  EXPECT_EQ(scene.structureVersion(), mine);
}
