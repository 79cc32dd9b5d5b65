// The course: planets taken from the spawner and stacked by the course generator.
#include <cmath>
#include <set>
#include <vector>

#include "ChildProcess.h"
#include "GameFixture.h"
#include "game/CourseGenerator.h"
#include "platform/Physics.h"
#include "platform/Routines.h"
#include "app/tools/Autoplay.h"
#include "platform/Ui.h"
#include "playfield/DiamondSpawner.h"
#include "playfield/circleDiamond.h"
#include "playfield/Stella.h"
#include "playfield/StellaMove.h"
#include "playfield/StellaSpawner.h"

using platform::GameObject;

namespace {

float radiusOf(const GameObject& planet) { return planet.getComponent<platform::CircleCollider>()->radius; }

std::vector<GameObject*> handedPlanets() {
  std::vector<GameObject*> out;
  for (const auto& r : StellaSpawner::Instance().Handed()) out.push_back(r.get());
  return out;
}

// Each planet after the first stands a gap of 150 to 200 plus its own radius above the one before,
// within 100 sideways of it and never beyond 300.
void expectStacked(const std::vector<GameObject*>& planets) {
  for (std::size_t i = 1; i < planets.size(); ++i) {
    SCOPED_TRACE("planet " + std::to_string(i));
    const platform::Vec3 below = planets[i - 1]->localPosition, at = planets[i]->localPosition;
    const float r = radiusOf(*planets[i]);
    EXPECT_EQ(r, planets[i]->getComponent<Stella>()->size * 0.5f) << "the radius the planet keeps";
    EXPECT_GE(at.y - below.y, 150 + r);
    EXPECT_LE(at.y - below.y, 200 + r);
    EXPECT_LE(std::fabs(at.x - below.x), 100.0f + 1e-3f);
    EXPECT_LE(std::fabs(at.x), 300.0f);
    EXPECT_EQ(at.z, 0);
  }
}

}  // namespace

class CourseTest : public testsupport::StartedGameFixture {};

TEST(CourseSideways, StaysWithin300OfTheMiddle) {
  struct Case {
    float belowX, offset, x;
  } const cases[] = {
      {280, 60, 300},     // past the right limit: held at it
      {-250, -90, -300},  // past the left limit
      {300, 100, 300},    {-300, -100, -300},
      {280, 20, 300},     // exactly at the limit
      {280, -60, 220},    {-250, 90, -160},  {0, 0, 0},  {-40, 40, 0},  {10, -10, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CourseSideways(c.belowX, c.offset), c.x) << c.belowX << " + " << c.offset;
}

TEST_F(CourseTest, StartingARunTakesFourPlanetsAtOnceAndStacksThreeAtTheEndOfTheFrame) {
  gm().StartGame();
  // Inside the starting call: the planet at the origin and the three the routines took, parked.
  std::vector<GameObject*> planets = handedPlanets();
  ASSERT_EQ(planets.size(), 4u);
  EXPECT_EQ(planets[0]->localPosition, (platform::Vec3{0, 0, 0}));
  for (std::size_t i = 1; i < 4; ++i) {
    EXPECT_EQ(planets[i]->localPosition, (platform::Vec3{1000, 0, 0}));
    EXPECT_EQ(planets[i]->parent(), gm().stellaRoot);
    EXPECT_EQ(planets[i]->localScale, (platform::Vec3{1, 1, 1}));
  }
  EXPECT_EQ(engine->routines().running(), 3u);
  EXPECT_TRUE(gm().isPlaying);
  EXPECT_TRUE(gm().player->activeSelf());

  engine->tick();
  EXPECT_EQ(engine->routines().running(), 0u);
  expectStacked(planets);
  EXPECT_EQ(gm().lastOne(), planets[3]);
  EXPECT_EQ(gm().stellaIndex(), 3);
}

// The planets of a restart pressed during a tick are taken in its input step and started after
// its draw, before the routines read their radius; many restarts make a wrong radius show.
TEST_F(CourseTest, PlanetsTakenDuringATickHaveTheirFinalRadiusWhenPlaced) {
  press("start");
  for (int run = 0; run < 25; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    gm().PlayerIsDead();
    press("restart");
    const std::vector<GameObject*> planets = handedPlanets();
    ASSERT_EQ(planets.size(), 4u);
    EXPECT_EQ(planets[0]->localPosition, (platform::Vec3{0, 0, 0}));
    expectStacked(planets);
    EXPECT_EQ(gm().stellaIndex(), 3) << "a restart counts the planets afresh";
  }
}

TEST_F(CourseTest, TheFirstFourPlanetsOfARunNeverMove) {
  press("start");
  for (int run = 0; run < 10; ++run) {
    gm().PlayerIsDead();
    press("restart");
    // Land on the first planet, then on the top one: a fourth generated planet (index 3 when it
    // resumes) must stand still too.
    gm().activeStella = handedPlanets()[0]->ref();
    gm().UpdateHighScore();
    gm().activeStella = gm().lastOne()->ref();
    gm().UpdateHighScore();
    engine->tick();
    const std::vector<GameObject*> planets = handedPlanets();
    ASSERT_EQ(planets.size(), 5u);
    for (GameObject* p : planets) EXPECT_FALSE(p->getComponent<StellaMove>()->moving());
  }
}

TEST_F(CourseTest, NeverMoreThanSevenPlanetsTheOldestIsGivenBack) {
  press("start");
  StellaSpawner& spawner = StellaSpawner::Instance();
  std::vector<GameObject*> taken = handedPlanets();
  for (int i = 0; i < 3; ++i) taken.push_back(&spawner.Add());
  ASSERT_EQ(spawner.Count(), 7u);
  for (GameObject* p : taken) EXPECT_TRUE(p->activeSelf());

  // The eighth gives back the first; from then on each Add gives back exactly one.
  GameObject& eighth = spawner.Add();
  EXPECT_EQ(spawner.Count(), 7u);
  EXPECT_FALSE(taken[0]->activeSelf()) << "the oldest went back to the pool";
  EXPECT_TRUE(eighth.activeSelf());
  EXPECT_EQ(spawner.Handed().front().get(), taken[1]);
  EXPECT_EQ(spawner.Handed().back().get(), &eighth);

  GameObject& ninth = spawner.Add();
  EXPECT_EQ(spawner.Count(), 7u);
  EXPECT_FALSE(taken[1]->activeSelf());
  EXPECT_TRUE(ninth.activeSelf());

  spawner.RemoveLastOne();
  EXPECT_FALSE(taken[2]->activeSelf()) << "the oldest, never the newest";
  EXPECT_TRUE(ninth.activeSelf());
  EXPECT_EQ(spawner.Count(), 6u);
}

TEST_F(CourseTest, RestartReturnsEveryPlanetAndDiamondToThePools) {
  press("start");
  // Climb: each landing far above the last asks for one more planet.
  for (int i = 0; i < 12; ++i) {
    gm().activeStella = gm().lastOne()->ref();
    gm().UpdateHighScore();
    engine->tick();
  }
  StellaSpawner& stellas = StellaSpawner::Instance();
  DiamondSpawner& diamonds = DiamondSpawner::Instance();
  ASSERT_EQ(stellas.Count(), 7u);
  const std::vector<GameObject*> before = handedPlanets();
  std::size_t moving = 0;
  for (GameObject* p : before) moving += engine->tweens().activeFor(*p) > 0;
  EXPECT_GT(moving, 0u) << "seed chosen so that some planet moves";
  ASSERT_GT(diamonds.Count(), 0u) << "seed chosen so that some planet has a diamond";
  std::vector<platform::ObjectRef> diamondObjects;
  for (const auto& o : engine->scene().objects())
    if (o->name() == "diamond" && o->activeSelf() && o->parent() == gm().stellaRoot) diamondObjects.push_back(o->ref());

  gm().PlayerIsDead();
  ui().RestartGame();
  // Right after the call: the old ones are back (inactive, still), the new run has taken four.
  EXPECT_EQ(diamonds.Count(), 0u);
  for (const auto& d : diamondObjects) {
    ASSERT_TRUE(d.exists());
    EXPECT_FALSE(d->activeSelf());
  }
  const std::vector<GameObject*> after = handedPlanets();
  ASSERT_EQ(after.size(), 4u);
  const std::set<GameObject*> now(after.begin(), after.end());
  for (GameObject* p : before) {
    EXPECT_EQ(engine->tweens().activeFor(*p), 0u) << "a given-back planet stops moving";
    if (!now.count(p)) {
      EXPECT_FALSE(p->activeSelf());
    }
  }
  EXPECT_EQ(gm().player->localPosition, (platform::Vec3{0, 100, 0}));
  EXPECT_FALSE(gm().activeStella.exists());
  EXPECT_EQ(gm().stellaIndex(), 0);
  engine->tick();
  expectStacked(after);

  // The bound is counted afresh after the clean.
  for (int i = 0; i < 3; ++i) stellas.Add();
  EXPECT_EQ(stellas.Count(), 7u);
  EXPECT_TRUE(after[0]->activeSelf());
}

TEST_F(CourseTest, ACollectedDiamondGivenBackTwiceIsHandedOutOnce) {
  press("start");
  DiamondSpawner& spawner = DiamondSpawner::Instance();
  spawner.Clean();
  GameObject& d = spawner.Add();
  spawner.Remove(&d);  // collected
  EXPECT_FALSE(d.activeSelf());
  EXPECT_EQ(spawner.Count(), 1u) << "a collected diamond stays remembered";
  spawner.Clean();  // given back once more
  GameObject& first = spawner.Add();
  GameObject& second = spawner.Add();
  EXPECT_NE(&first, &second);
  EXPECT_EQ(first.localPosition, (platform::Vec3{1000, 0, 0}));
  EXPECT_EQ(first.parent(), gm().stellaRoot);
  spawner.Clean();
  spawner.RemoveLastOne();  // on an empty queue: nothing
  EXPECT_EQ(spawner.Count(), 0u);
}

TEST_F(CourseTest, ADiamondHandedOutAgainIsRememberedOnceWhereItFirstCame) {
  press("start");
  DiamondSpawner& spawner = DiamondSpawner::Instance();
  spawner.Clean();
  GameObject& a = spawner.Add();
  GameObject& b = spawner.Add();
  // Collected and handed out again, many times over: the pool gives back the same object.
  for (int i = 0; i < 100; ++i) {
    spawner.Remove(&a);
    EXPECT_EQ(&spawner.Add(), &a);
  }
  EXPECT_EQ(spawner.Count(), 2u);
  // The clean gives back in the order first handed out, so the pool hands out b's object last.
  spawner.Clean();
  EXPECT_FALSE(a.activeSelf());
  EXPECT_FALSE(b.activeSelf());
  EXPECT_EQ(&spawner.Add(), &b);
  EXPECT_EQ(&spawner.Add(), &a);
}

// A recycled planet's diamond leaves the picture with it: over a long climb of the built-in player
// no planet is ever circled by more than one diamond in sight, every diamond in sight circles a
// planet of the course, and only a diamond in sight counts when the ball touches it.
TEST_F(CourseTest, NoMoreDiamondsInSightThanPlanetsCarryingOneOverALongClimb) {
  enableAutoplay(*engine);
  StellaSpawner& stellas = StellaSpawner::Instance();
  std::size_t ticksWithRetired = 0, inSightTaken = 0;
  // A diamond in sight, with the planet it circles: a touch gives it back to the pool, which may
  // hand it out again within the same tick to another planet.
  using Orbit = std::pair<const GameObject*, const GameObject*>;
  std::set<Orbit> inSightBefore;
  std::size_t planetsBefore = 0;
  for (int t = 0; t < 20000; ++t) {
    engine->tick();
    std::set<Orbit> inSight;
    std::set<const GameObject*> carriers;
    bool retired = false;
    for (const auto& o : engine->scene().objects()) {
      const auto* diamond = o->getComponent<circleDiamond>();
      if (!diamond || !o->activeInHierarchy()) continue;
      if (!diamond->inPlay()) {
        retired = true;
        EXPECT_FALSE(o->getComponent<platform::Image>()->enabled()) << "tick " << t;
        continue;
      }
      const GameObject* planet = diamond->target();
      if (!planet) continue;  // handed out this tick, placed at its end
      ASSERT_TRUE(o->getComponent<platform::Image>()->enabled());
      inSight.insert({o.get(), planet});
      EXPECT_TRUE(carriers.insert(planet).second) << "two diamonds in sight circle one planet at tick " << t;
      const auto& handed = stellas.Handed();
      EXPECT_TRUE(std::any_of(handed.begin(), handed.end(), [planet](const platform::ObjectRef& r) { return r.get() == planet; }))
          << "a diamond in sight circles a planet that left the course, tick " << t;
    }
    ASSERT_LE(inSight.size(), carriers.size());
    // A restart gives every diamond back without a touch; the built-in player rarely loses.
    // (seen as the course starting again from fewer planets).
    if (stellas.Count() >= planetsBefore)
      for (const Orbit& orbit : inSightBefore) {
        const GameObject* o = orbit.first;
        inSightTaken += !inSight.count(orbit) && (!o->activeSelf() || o->getComponent<circleDiamond>()->inPlay());
      }
    planetsBefore = stellas.Count();
    inSightBefore = std::move(inSight);
    ticksWithRetired += retired;
  }
  EXPECT_GT(ticksWithRetired, 0u) << "the climb recycled planets that carried a diamond";
  const std::size_t collected = testsupport::countOf(platform::Events::memory(), "\"diamond-collected\"");
  EXPECT_GT(collected, 0u);
  EXPECT_EQ(collected, inSightTaken) << "only diamonds in sight are counted when touched";
}
