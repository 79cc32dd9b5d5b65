/*
 * Checks tweens, which move an object over game time, and the pool, which hands out objects built
 * from templates. A tween advances with engine ticks, 60 to the second here, and runs its callback
 * on completion but not when stopped. The pool switches a returned object off and reuses it if its
 * template was registered with keep; otherwise it destroys the object.
 */
#include <gtest/gtest.h>

#include "platform/Engine.h"
#include "platform/Tween.h"

#include <functional>

using namespace platform;

TEST(Tween, MovesLinearlyAndCallsBackOnCompletion) {
  Engine engine;
  auto& o = engine.scene().create("planet");
  o.localPosition = {-300, 0, 0};
  int completed = 0;
  engine.tweens().moveLocal(o, TweenAxis::X, 250, 4.0f, [&] { ++completed; });
  for (int i = 0; i < 120; ++i) engine.tick();
  // The way is 550 units long, so half of it ends at -300 + 275 = -25.
  EXPECT_NEAR(o.localPosition.x, -25.0f, 0.01f);  // half way after 2 s
  for (int i = 0; i < 120; ++i) engine.tick();
  EXPECT_FLOAT_EQ(o.localPosition.x, 250.0f);
  EXPECT_EQ(completed, 1);
}

TEST(Tween, StopAllStopsWithoutCompleting) {
  Engine engine;
  auto& o = engine.scene().create("planet");
  int completed = 0;
  engine.tweens().moveLocal(o, TweenAxis::Y, 20, 1.0f, [&] { ++completed; });
  engine.tweens().moveLocal(o, TweenAxis::X, 20, 1.0f, [&] { ++completed; });
  for (int i = 0; i < 30; ++i) engine.tick();
  engine.tweens().stopAll(o);
  const Vec3 stoppedAt = o.localPosition;
  // The tweens were stopped halfway through their 1 s; these 60 ticks would carry a surviving one
  // past its end and into its callback.
  for (int i = 0; i < 60; ++i) engine.tick();
  EXPECT_EQ(o.localPosition, stoppedAt);
  EXPECT_EQ(completed, 0);
  EXPECT_EQ(engine.tweens().activeFor(o), 0u);
}

TEST(Pool, KeptTemplatesAreReusedOthersAreDestroyed) {
  Engine engine;
  // Counts objects really built, which tells reuse from a new build.
  int built = 0;
  engine.assets().addTemplate("Prefabs/kept", "kept", [&](GameObject&) { ++built; });
  engine.assets().addTemplate("Prefabs/loose", "loose", [&](GameObject&) { ++built; });
  const ObjectTemplate* kept = engine.assets().loadTemplate("Prefabs/kept");
  const ObjectTemplate* loose = engine.assets().loadTemplate("Prefabs/loose");
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(engine.assets().loadTemplate("Prefabs/none"), nullptr);
  engine.pool().keep(*kept, 0, 4);

  GameObject& a = engine.pool().take(*kept, {});
  const ObjectRef aRef = a.ref();
  engine.pool().giveBack(&a);
  EXPECT_FALSE(a.activeSelf());
  engine.pool().giveBack(&a);  // a second give-back has no effect
  // Holding the object twice would let two later takes receive the same one.
  EXPECT_EQ(engine.pool().held(*kept), 1u);
  GameObject& again = engine.pool().take(*kept, {1, 2, 3});
  EXPECT_EQ(&again, aRef.get());
  EXPECT_TRUE(again.activeSelf());
  EXPECT_EQ(engine.pool().take(*kept, {}).activeSelf(), true);
  // The first take builds one, the second reuses it, and the third finds the pool empty because
  // that object is still out, so it builds another.
  EXPECT_EQ(built, 2);

  GameObject& l = engine.pool().take(*loose, {});
  const ObjectRef lRef = l.ref();
  engine.pool().giveBack(&l);
  EXPECT_FALSE(lRef.exists());
  engine.pool().giveBack(lRef.get());  // gone: no effect
}

TEST(Tween, ActiveCountFollowsEachObjectThroughStartsCompletionsStopsAndDestruction) {
  Engine engine;
  auto& a = engine.scene().create("a");
  auto& b = engine.scene().create("b");
  Tweens& tweens = engine.tweens();
  tweens.moveLocal(a, TweenAxis::X, 10, 0.5f);
  tweens.moveLocal(a, TweenAxis::Y, 10, 2.0f);
  // A leg that starts the next one as it completes, as a planet's back-and-forth does.
  std::function<void()> again = [&] { tweens.moveLocal(b, TweenAxis::X, b.localPosition.x > 0 ? -5.0f : 5.0f, 0.25f, again); };
  // The callback refers to itself by reference, so the variable must live as long as the chain
  // runs; stopAll(b) ends the chain below.
  tweens.moveLocal(b, TweenAxis::X, 5, 0.25f, again);
  EXPECT_EQ(tweens.activeFor(a), 2u);
  EXPECT_EQ(tweens.activeFor(b), 1u);
  // 40 ticks are 0.67 s: past a's 0.5 s leg, within its 2 s leg, and between b's changes at ticks
  // 30 and 45.
  for (int i = 0; i < 40; ++i) engine.tick();  // a's x leg is over, b is on its third leg
  EXPECT_EQ(tweens.activeFor(a), 1u);
  EXPECT_EQ(tweens.activeFor(b), 1u);
  tweens.stopAll(b);
  EXPECT_EQ(tweens.activeFor(b), 0u);
  // The 2 s leg is only a third done here, so the count drops through the destruction and not by
  // completion.
  engine.scene().destroy(a);
  engine.tick();
  engine.tick();
  EXPECT_EQ(tweens.activeFor(a), 0u) << "a tween of an object that is gone is over";
}
