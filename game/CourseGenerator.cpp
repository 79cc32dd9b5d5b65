/*
 * Grows the course by one planet per run of the routine. The planet is taken first and placed
 * after the frame's end, relative to m_lastOne, which then becomes the new planet. Routines
 * started together therefore stack up, each building on the one that finished before it.
 */
#include "game/CourseGenerator.h"

#include <algorithm>

#include "game/GameManager.h"
#include "platform/Physics.h"
#include "platform/Random.h"
#include "playfield/Stella.h"
#include "playfield/StellaMove.h"
#include "playfield/StellaSpawner.h"

namespace {
constexpr float kGapMin = 150, kGapMax = 200;
constexpr float kOffsetMin = -100, kOffsetMax = 100;
constexpr float kSidewaysLimit = 300;
constexpr int kFirstIndexThatMoves = 4;  // m_stellaIndex > 3
constexpr int kMotionDraws = 10, kMotionAtMost = 3;
}  // namespace

float CourseSideways(float belowX, float offset) {
  // With the planet below at 280 and an offset of 60, the sum of 340 is held to 300.
  const float tmpX = belowX + offset;
  return tmpX < 0 ? std::max(-kSidewaysLimit, tmpX) : std::min(kSidewaysLimit, tmpX);
}

platform::Routine CourseGenerator(GameManager& owner) {
  using platform::Random;
  const platform::ObjectRef go = StellaSpawner::Instance().Add().ref();
  const float distance = Random::range(kGapMin, kGapMax);
  co_await platform::WaitForEndOfFrame{};

  platform::GameObject* planet = go.get();
  if (!planet) co_return;  // destroyed meanwhile (a pool that keeps nothing, cleaned by a restart)
  const auto* collider = planet->getComponent<platform::CircleCollider>();
  const float radius = collider ? collider->radius : 0.0f;
  const platform::GameObject* top = owner.m_lastOne.get();
  const platform::Vec3 below = top ? top->localPosition : platform::Vec3{};
  const float tmpX = CourseSideways(below.x, Random::range(kOffsetMin, kOffsetMax));
  // The gap runs from the lower planet's centre to the new disc's bottom edge: 0 + 150 + a radius
  // of 40 gives y 190.
  planet->localPosition = {tmpX, below.y + distance + radius, 0};
  if (auto* stella = planet->getComponent<Stella>()) stella->GeneratorDiamond();
  if (owner.m_stellaIndex >= kFirstIndexThatMoves && Random::range(0, kMotionDraws) <= kMotionAtMost)
    if (auto* move = planet->getComponent<StellaMove>()) move->Play();
  ++owner.m_stellaIndex;
  owner.m_lastOne = go;
}
