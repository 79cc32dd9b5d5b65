/*
 * Runs coroutines on a real Engine, tick by tick, and checks in which tick a wait ends. The
 * routines write what they reach into the steps of a Recorder, or into flags, and the tests read
 * these between ticks. A component owns the routines it starts, so destroying it ends them too.
 * The last test needs no engine: it takes and returns frame memory directly.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Engine.h"
#include "platform/Routine.h"
#include "platform/Scene.h"

using namespace platform;

namespace {

struct Recorder : Component {
  std::vector<std::string> steps;
};

Routine endOfFrameTwice(Recorder& r) {
  r.steps.push_back("first");
  co_await WaitForEndOfFrame{};
  r.steps.push_back("after end of frame");
  co_await WaitForEndOfFrame{};
  r.steps.push_back("next end of frame");
}

Routine waitSeconds(Recorder& r, float seconds) {
  co_await WaitForSeconds{seconds};
  r.steps.push_back("tick " + std::to_string(Engine::current().tickCount()));
}

struct FakeRequest : Pollable {
  bool done = false;
  bool isDone() const override { return done; }
};

// The request is held by reference, so the routine sees the flag the test sets later; the request
// has to outlive the wait.
Routine waitRequest(Recorder& r, const FakeRequest& req) {
  co_await WaitUntilDone{req};
  r.steps.push_back("reply at tick " + std::to_string(Engine::current().tickCount()));
}

// Marks whether a routine's frame was destroyed.
struct Sentinel {
  bool* destroyed;
  ~Sentinel() { *destroyed = true; }
};
Routine holdSentinel(bool* destroyed, bool* resumed) {
  // A local lives in the coroutine's frame, so its destructor tells when the frame goes. It would
  // also run after a normal finish, which is why resumed is recorded separately.
  Sentinel s{destroyed};
  co_await WaitForSeconds{1.0f};
  *resumed = true;
}

}  // namespace

TEST(Routine, FirstStepRunsInsideTheStartingCall) {
  Engine engine;
  auto& rec = engine.scene().create("o").addComponent<Recorder>();
  rec.startRoutine(endOfFrameTwice(rec));
  ASSERT_EQ(rec.steps, std::vector<std::string>{"first"});
  engine.tick();
  EXPECT_EQ(rec.steps, (std::vector<std::string>{"first", "after end of frame"}));
  engine.tick();
  EXPECT_EQ(rec.steps.back(), "next end of frame");
  EXPECT_EQ(engine.routines().running(), 0u);
}

TEST(Routine, SecondsCountGameTimeInTicks) {
  struct Case {
    int fps;
    float seconds;
    std::uint64_t resumeTick;
  };
  // The tick is seconds times frame rate: 0.1 s is 6 ticks at 60 fps but 3 at 30. 0.1f is slightly
  // more than a tenth and must still not cost a seventh tick. A wait of zero lasts until the next
  // tick.
  for (const Case c : {Case{60, 0.1f, 6}, Case{60, 1.0f, 60}, Case{30, 0.1f, 3}, Case{60, 0.0f, 1}}) {
    Engine engine;
    engine.setTargetFrameRate(c.fps);
    auto& rec = engine.scene().create("o").addComponent<Recorder>();
    rec.startRoutine(waitSeconds(rec, c.seconds));
    // The cap of 200 ticks ends the loop if the routine never resumes; the size check then fails
    // before steps[0] is read.
    for (int i = 0; i < 200 && rec.steps.empty(); ++i) engine.tick();
    ASSERT_EQ(rec.steps.size(), 1u);
    EXPECT_EQ(rec.steps[0], "tick " + std::to_string(c.resumeTick)) << c.fps << " fps, " << c.seconds << " s";
  }
}

TEST(Routine, WaitsForARequestToComplete) {
  Engine engine;
  auto& rec = engine.scene().create("o").addComponent<Recorder>();
  FakeRequest req;
  rec.startRoutine(waitRequest(rec, req));
  engine.tick();
  engine.tick();
  EXPECT_TRUE(rec.steps.empty());
  req.done = true;
  engine.tick();
  EXPECT_EQ(rec.steps, std::vector<std::string>{"reply at tick 3"});
}

TEST(Routine, DiesWithItsComponent) {
  Engine engine;
  auto& obj = engine.scene().create("o");
  auto& rec = obj.addComponent<Recorder>();
  bool destroyed = false, resumed = false;
  rec.startRoutine(holdSentinel(&destroyed, &resumed));
  engine.tick();
  engine.scene().destroy(obj);
  // Checked before another tick: destroying the object frees the frame within the call.
  EXPECT_TRUE(destroyed);
  // At 60 ticks a second this is 2 s, well past the 1 s wait.
  for (int i = 0; i < 120; ++i) engine.tick();
  EXPECT_FALSE(resumed);
  EXPECT_EQ(engine.routines().running(), 0u);
}

namespace {
// A component made during the per-frame step; its start-up sets its size.
struct Sized : Component {
  float radius = 0;
  void start() override { radius = 42; }
};
struct Maker : Component {
  // Neither 0, the radius before start, nor 42, so a read that did not happen shows up.
  float seenAtEndOfFrame = -1;
  bool made = false;
  void update() override {
    if (made) return;
    made = true;
    startRoutine(makeAndRead());
  }
  Routine makeAndRead() {
    auto& s = gameObject().scene().create("new").addComponent<Sized>();
    co_await WaitForEndOfFrame{};
    seenAtEndOfFrame = s.radius;
  }
};
}  // namespace

TEST(Routine, ObjectMadeDuringATickHasStartedBeforeEndOfFrame) {
  Engine engine;
  auto& maker = engine.scene().create("maker").addComponent<Maker>();
  engine.tick();  // maker starts
  engine.tick();  // maker makes the object and waits
  EXPECT_EQ(maker.seenAtEndOfFrame, 42.0f);
}

TEST(Routine, FramesOfFinishedRoutinesAreReusedForTheNextOnes) {
  // The frame memory of a routine that has ended serves the next routine of the same size: a
  // routine started in play costs no heap allocation once one like it has run.
  void* first = platform::RoutineFrames::take(200);
  platform::RoutineFrames::give(first, 200);
  // The match is by size class, not exact size: a request for 250 bytes gets the block given back
  // as 200. A block is returned with the size it was taken with.
  void* second = platform::RoutineFrames::take(250);  // the same size class
  EXPECT_EQ(second, first);
  void* other = platform::RoutineFrames::take(200);
  EXPECT_NE(other, second) << "a frame in use is never handed out twice";
  platform::RoutineFrames::give(second, 250);
  platform::RoutineFrames::give(other, 200);
}
