#include <gtest/gtest.h>

#include "platform/Engine.h"
#include "platform/Physics.h"

using namespace platform;

namespace {

struct Counter : Component {
  int began = 0;
  void onTriggerBegan(CircleCollider&) override { ++began; }
};

struct Pair {
  Engine engine;
  GameObject& a = engine.scene().create("a");
  GameObject& b = engine.scene().create("b");
  CircleCollider& ca = a.addComponent<CircleCollider>(1.0f);
  CircleCollider& cb = b.addComponent<CircleCollider>(1.0f);
  Counter& counter = a.addComponent<Counter>();
  Pair() { b.localPosition = {5, 0, 0}; }
};

}  // namespace

TEST(Triggers, BeganOncePerStartOfOverlap) {
  Pair p;
  p.engine.tick();
  EXPECT_EQ(p.counter.began, 0);
  p.b.localPosition = {1.5f, 0, 0};
  p.engine.tick();
  p.engine.tick();
  EXPECT_EQ(p.counter.began, 1);
  p.b.localPosition = {2.0f, 0, 0};  // touching edges is not overlapping
  p.engine.tick();
  p.b.localPosition = {0.5f, 0, 0};
  p.engine.tick();
  EXPECT_EQ(p.counter.began, 2);
}

TEST(Triggers, SwitchedOffAndOnInsideAnotherBeginsAgain) {
  Pair p;
  p.b.localPosition = {0.5f, 0, 0};
  p.engine.tick();
  ASSERT_EQ(p.counter.began, 1);
  p.ca.setEnabled(false);
  p.engine.tick();
  EXPECT_EQ(p.counter.began, 1);
  p.ca.setEnabled(true);
  p.engine.tick();
  EXPECT_EQ(p.counter.began, 2);
}

TEST(Triggers, InactiveObjectsReportNothing) {
  Pair p;
  p.b.setActive(false);
  p.b.localPosition = {0.5f, 0, 0};
  p.engine.tick();
  EXPECT_EQ(p.counter.began, 0);
  p.b.setActive(true);
  p.engine.tick();
  EXPECT_EQ(p.counter.began, 1);
}

TEST(Triggers, RadiusFollowsWorldScale) {
  Pair p;
  GameObject& root = p.engine.scene().create("root");
  root.localScale = {0.01f, 0.01f, 0.01f};
  p.a.setParent(&root);
  p.b.setParent(&root);
  p.ca.radius = 50;
  p.cb.radius = 50;
  p.b.localPosition = {99, 0, 0};
  p.engine.tick();
  EXPECT_EQ(p.counter.began, 1);
}
