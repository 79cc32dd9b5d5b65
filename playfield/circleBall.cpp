/*
 * Moves the ball once a frame and handles what it touches. While m_target holds a planet, update
 * places the ball on its orbit and keeps the release velocity current; a tap drops the target, and
 * from the next frame that velocity drives the flight, which CheckIsDie ends outside the view.
 * onTriggerBegan either deals with a diamond or sets a new target and calls Init, which derives
 * the radius, speed and starting angle of the next orbit.
 */
#include "playfield/circleBall.h"

#include "game/GameManager.h"
#include "online/DiamondCount.h"
#include "platform/Engine.h"
#include "platform/Events.h"
#include "platform/Physics.h"
#include "platform/Time.h"
#include "platform/core/PortableMath.h"
#include "playfield/BallMotion.h"
#include "playfield/CameraView.h"
#include "playfield/DiamondSpawner.h"
#include "playfield/circleDiamond.h"
#include "playfield/Layers.h"
#include "playfield/Stella.h"

namespace {
constexpr float kDegToRad = 3.1415927f / 180.0f;
}  // namespace

void circleBall::start() {
  m_collider2D = getComponent<platform::CircleCollider>();
  m_lastPos = gameObject().localPosition.xy();
  Init();
}

void circleBall::Init() {
  // The ball's own parts are looked up once (at its start, or at a landing before it); a landing
  // looks up only the planet's.
  if (!m_collider2D) m_collider2D = getComponent<platform::CircleCollider>();
  if (!audioSource) audioSource = getComponent<platform::AudioSource>();
  if (platform::GameObject* planet = m_target.get()) {
    const auto* other = planet->getComponent<platform::CircleCollider>();
    radius = (m_collider2D ? m_collider2D->radius : 0) + (other ? other->radius : 0);
    if (const auto* stella = planet->getComponent<Stella>()) speed = stella->speed;
    // The orbit starts at the multiple of 45 degrees nearest to where the ball touched, seen from
    // the planet; w holds it in radians.
    w = GetSnapDirection(planet->localPosition.xy(), gameObject().localPosition.xy()) * kDegToRad;
  }
}

float circleBall::PointToAngle(platform::Vec2 p1, platform::Vec2 p2) const {
  return platform::portable::atan2(p2.y - p1.y, p2.x - p1.x) * 180.0f / 3.1415927f;
}

float circleBall::Angle180To360(float angle) const {
  // atan2 yields -180 to 180, so only the negative half is shifted: -45 becomes 315.
  return (angle >= 0 && angle <= 180) ? angle : angle + 360;
}

float circleBall::GetSnapDirection(platform::Vec2 p1, platform::Vec2 p2) const {
  return SnapDegrees(Angle180To360(PointToAngle(p1, p2)));
}

float circleBall::SnapDegrees(float a) {
  for (int i = 0; i < 8; ++i) {
    const float r = static_cast<float>(i) * 45.0f;
    if (r - 22.5f <= a && a < r + 22.5f) return r;
  }
  // Angles from 337.5 up belong to 0, one turn further on: 350 matches no r, since the last range
  // ends at 337.5.
  return 0;
}

void circleBall::update() {
  const GameManager* gm = GameManager::Instance;
  if (!gm || !gm->isPlaying) return;
  platform::GameObject& self = gameObject();

  if (platform::GameObject* planet = m_target.get()) {
    const platform::Vec2 offset = BallMotion::OrbitOffset(w, speed, platform::Time::deltaTime(), radius);
    x = offset.x;
    y = offset.y;
    self.localPosition = platform::Vec3{x, y, 0} + planet->localPosition;
    const platform::Vec2 cur = self.localPosition.xy();
    towardsPos = BallMotion::Towards(m_lastPos, cur);
    // Stored only after Towards has compared the old position with the new one; earlier, the two
    // would be equal and give no direction.
    m_lastPos = cur;
    velocity = BallMotion::ReleaseVelocity(speed, PI, towardsPos, adjust);
  } else {
    const platform::Vec2 moved = BallMotion::FlightStep(self.localPosition.xy(), velocity, gravity);
    self.localPosition.x = moved.x;
    self.localPosition.y = moved.y;
    CheckIsDie();
  }

  if (engine().input().pointerWentDown()) {
    platform::Events::emit(platform::EventRecord("tap"));
    GameManager::Instance->runRecorder.moved(RunRecord::Move::Release);
    // The ball leaves from the planet's edge; with its collider off for a while, that contact
    // cannot capture it again.
    startRoutine(DisableColliderForAWhile());
    m_target.reset();
    if (jumpClip && audioSource) audioSource->playOneShot(*jumpClip);
  }
}

void circleBall::CheckIsDie() {
  const CameraView* view = CameraView::Instance;
  if (!view) return;
  const platform::Vec3 p = gameObject().worldPosition();
  // The top edge is not tested: a ball above the view falls back under the default gravity of {0,
  // -3}.
  if (p.x < view->Left() || p.x > view->Right() || p.y < view->Bottom()) GameManager::Instance->PlayerIsDead();
}

platform::Routine circleBall::DisableColliderForAWhile() {
  if (m_collider2D) m_collider2D->setEnabled(false);
  co_await platform::WaitForSeconds{BallMotion::kColliderPause};
  if (m_collider2D) m_collider2D->setEnabled(true);
}

void circleBall::onTriggerBegan(platform::CircleCollider& other) {
  platform::GameObject& c = other.gameObject();
  if (c.layer == Layers::NameToLayer("diamond")) {
    // A lost run collects nothing: while its panels are up, a diamond circling by the ball stays where
    // it is for the run that continues.
    if (!GameManager::Instance->isPlaying) return;
    if (const auto* diamond = c.getComponent<circleDiamond>(); diamond && !diamond->inPlay()) {
      DiamondSpawner::Instance().Remove(&c);  // out of play since its planet was recycled
      return;
    }
    if (diamondClip && audioSource) audioSource->playOneShot(*diamondClip);
    DiamondSpawner::Instance().Remove(&c);
    // With 4 stored, the event reports 5 and Change receives 5: both carry the new total, not the
    // step.
    const int n = DiamondCount::Stored() + 1;
    platform::Events::emit(platform::EventRecord("diamond-collected").integer("count", n));
    DiamondCount::Change(n);
    return;
  }
  // A circling ball ignores further planets until a tap clears its target.
  if (m_target) return;
  if (landClip && audioSource) audioSource->playOneShot(*landClip);
  SetTarget(c);
  // Needs the target set above, since Init takes radius, speed and angle from it.
  Init();
  GameManager::Instance->activeStella = c.ref();
  GameManager::Instance->UpdateHighScore();
}
