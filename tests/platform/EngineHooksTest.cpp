// The engine's pump and after-draw lists while their own callbacks change them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Engine.h"

namespace {

// A capture too large to live inside the callback object: a list that freed a callback while it
// runs would have it read freed storage (the sanitizer build says so).
std::string bigName(const char* name) { return std::string(name) + std::string(64, '.'); }

}  // namespace

TEST(EnginePumps, APumpThatAddsPumpsKeepsRunningAndTheNewOnesRunInTheSameTick) {
  platform::Engine engine;
  struct State {
    platform::Engine& engine;
    std::vector<std::string> calls;
    bool added = false;
  } state{engine, {}, false};
  // One pointer of capture: small enough to live inside the callback object itself, so a list that
  // moved its callbacks while one runs would have that one read its capture from freed storage.
  engine.addPump([s = &state] {
    if (!s->added) {
      s->added = true;
      // Enough new pumps to make any contiguous list grow while this one runs.
      for (int i = 0; i < 40; ++i) s->engine.addPump([s, i] { s->calls.push_back("new" + std::to_string(i)); });
    }
    s->calls.push_back("first");
  });
  engine.tick();
  ASSERT_EQ(state.calls.size(), 41u);
  EXPECT_EQ(state.calls[0], "first");
  EXPECT_EQ(state.calls[1], "new0");
  EXPECT_EQ(state.calls[40], "new39");
  state.calls.clear();
  engine.tick();
  EXPECT_EQ(state.calls.size(), 41u) << "every pump once per tick";
}

TEST(EnginePumps, RemovalsWhileThePumpsRun) {
  struct Case {
    const char* name;
    int remover;               // index of the pump that removes
    int removed;               // index of the pump it removes
    std::vector<int> first;    // pumps called in the tick of the removal, in order
    std::vector<int> second;   // pumps called in the next tick
  } const cases[] = {
      {"itself", 1, 1, {0, 1, 2}, {0, 2}},
      {"a later one", 0, 2, {0, 1}, {0, 1}},
      {"an earlier one", 2, 0, {0, 1, 2}, {1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::Engine engine;
    std::vector<int> ids(3);
    std::vector<int> called;
    bool done = false;
    for (int p = 0; p < 3; ++p) {
      ids[static_cast<std::size_t>(p)] = engine.addPump([&, p, name = bigName("pump")] {
        called.push_back(p);
        if (p == c.remover && !done) {
          done = true;
          engine.removePump(ids[static_cast<std::size_t>(c.removed)]);
          EXPECT_EQ(name, bigName("pump")) << "the running pump outlives its own removal";
        }
      });
    }
    engine.tick();
    EXPECT_EQ(called, c.first);
    called.clear();
    engine.tick();
    EXPECT_EQ(called, c.second);
  }
}

TEST(EngineAfterDraw, AHookMayRemoveItselfAndAddAnotherForTheSameTick) {
  platform::Engine engine;
  std::vector<std::uint64_t> seen;
  int id = 0;
  id = engine.addAfterDraw([&, name = bigName("once")](std::uint64_t tick) {
    engine.removeAfterDraw(id);
    engine.addAfterDraw([&seen](std::uint64_t t) { seen.push_back(t * 100); });
    seen.push_back(tick + name.size() - name.size());
  });
  engine.tick();
  engine.tick();
  EXPECT_EQ(seen, (std::vector<std::uint64_t>{1, 100, 200}));
}
