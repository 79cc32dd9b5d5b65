#include <gtest/gtest.h>

#include "platform/Engine.h"
#include "platform/Physics.h"

#include <algorithm>
#include <string>
#include <vector>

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

namespace {
struct Tally : Component {
  std::vector<std::uint64_t> others;
  void onTriggerBegan(CircleCollider& other) override { others.push_back(other.serial); }
};
}  // namespace

TEST(Triggers, ManyCollidersReportExactlyThePairsThatOverlap) {
  // Circles on a grid with radii that make some neighbours overlap, some only touch, some miss,
  // in rows and columns: every overlapping pair begins once, in both objects, and no other pair.
  Engine engine;
  std::vector<GameObject*> objects;
  std::vector<float> radii;
  for (int i = 0; i < 40; ++i) {
    GameObject& o = engine.scene().create("c" + std::to_string(i));
    o.localPosition = {static_cast<float>(i % 8) * 1.0f, static_cast<float>(i / 8) * 1.5f, 0};
    const float r = 0.3f + 0.1f * static_cast<float>(i % 5);
    o.addComponent<CircleCollider>(r);
    o.addComponent<Tally>();
    objects.push_back(&o);
    radii.push_back(r);
  }
  engine.tick();
  for (std::size_t i = 0; i < objects.size(); ++i) {
    std::vector<std::uint64_t> expected;
    for (std::size_t k = 0; k < objects.size(); ++k) {
      if (k == i) continue;
      const Vec3 d = objects[i]->localPosition - objects[k]->localPosition;
      const float r = radii[i] + radii[k];
      if (d.x * d.x + d.y * d.y < r * r) expected.push_back(objects[k]->getComponent<CircleCollider>()->serial);
    }
    std::vector<std::uint64_t> got = objects[i]->getComponent<Tally>()->others;
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, expected) << "object " << i;
  }
}

namespace {
// Every report of the engine, in the order made: who heard, of whom.
struct Heard {
  std::vector<std::pair<std::uint64_t, std::uint64_t>> reports;
};
struct Listener : Component {
  explicit Listener(Heard& h) : heard(h) {}
  Heard& heard;
  void onTriggerBegan(CircleCollider& other) override {
    heard.reports.push_back({getComponent<CircleCollider>()->serial, other.serial});
  }
};
}  // namespace

TEST(Triggers, BodiesThatPassEachOtherReportAsAnAllPairsTestWould) {
  // Circles under a scaled parent drift up and down past each other, some switched off or made
  // inactive for a while, so that their order along the course changes from tick to tick. Each
  // tick must report exactly the pairs an all-pairs test finds beginning, in serial order, each
  // pair to its first collider and then to its second.
  Engine engine;
  Heard heard;
  GameObject& root = engine.scene().create("root");
  root.localScale = {0.5f, 0.5f, 1};
  struct Mover {
    GameObject* object;
    CircleCollider* collider;
    float speed;
  };
  std::vector<Mover> movers;
  for (int i = 0; i < 24; ++i) {
    GameObject& o = engine.scene().create("m" + std::to_string(i), &root);
    o.localPosition = {static_cast<float>(i % 3), static_cast<float>(i) * 2.0f, 0};
    CircleCollider& c = o.addComponent<CircleCollider>(0.4f + 0.05f * static_cast<float>(i % 4));
    o.addComponent<Listener>(heard);
    movers.push_back({&o, &c, (i % 2 ? 1.0f : -1.0f) * (0.1f + 0.07f * static_cast<float>(i % 5))});
  }
  using SerialPair = std::pair<std::uint64_t, std::uint64_t>;
  std::vector<SerialPair> touching;
  std::size_t reported = 0;
  for (int tick = 0; tick < 300; ++tick) {
    for (std::size_t i = 0; i < movers.size(); ++i) {
      movers[i].object->localPosition.y += movers[i].speed;
      movers[i].collider->setEnabled((tick / 7 + i) % 5 != 0);
      movers[i].object->setActive((tick / 11 + i) % 6 != 0);
    }
    std::vector<SerialPair> now;
    for (std::size_t i = 0; i < movers.size(); ++i)
      for (std::size_t k = i + 1; k < movers.size(); ++k) {
        const Mover &a = movers[i], &b = movers[k];
        if (!a.collider->enabled() || !b.collider->enabled() || !a.object->activeSelf() || !b.object->activeSelf()) continue;
        const Vec3 pa = a.object->worldPosition(), pb = b.object->worldPosition();
        const float dx = pa.x - pb.x, dy = pa.y - pb.y, r = a.collider->worldRadius() + b.collider->worldRadius();
        if (dx * dx + dy * dy < r * r) now.push_back({a.collider->serial, b.collider->serial});
      }
    std::sort(now.begin(), now.end());
    std::vector<SerialPair> expected;
    for (const SerialPair& p : now)
      if (!std::binary_search(touching.begin(), touching.end(), p)) {
        expected.push_back(p);
        expected.push_back({p.second, p.first});
      }
    touching = now;
    heard.reports.clear();
    engine.tick();
    ASSERT_EQ(heard.reports, expected) << "tick " << tick;
    reported += expected.size();
  }
  EXPECT_GT(reported, 20u);  // the drift makes many pairs meet
}
