#include "app/AutoplayPlanner.h"

#include <cmath>

#include "platform/Engine.h"
#include "platform/Physics.h"
#include "playfield/BallMotion.h"
#include "playfield/CameraFollow.h"
#include "playfield/CameraView.h"
#include "playfield/Stella.h"
#include "playfield/StellaMove.h"
#include "playfield/circleBall.h"

using platform::GameObject;
using platform::Vec2;

namespace {
// How far inside the view's edges a predicted flight must stay, in world units (10 playfield
// units), so that a flight that only grazes an edge is not trusted.
constexpr float kEdgeMargin = 0.1f;
// Flights longer than this are not followed: a ball that has not landed by then falls out.
constexpr int kMaxFlight = 150;
}  // namespace

GameObject* AutoplayPlanner::nextAbove(const GameObject& root, const GameObject& current) {
  GameObject* best = nullptr;
  for (GameObject* o : root.children()) {
    if (o == &current || !o->activeInHierarchy() || !o->getComponent<Stella>()) continue;
    if (o->localPosition.y <= current.localPosition.y) continue;
    if (!best || o->localPosition.y < best->localPosition.y) best = o;
  }
  return best;
}

void AutoplayPlanner::collectPlanets(const GameObject& root, std::uint64_t now, int ticks) {
  std::size_t n = 0;
  for (const GameObject* o : root.children()) {
    if (!o->activeInHierarchy() || !o->getComponent<Stella>()) continue;
    const auto* collider = o->getComponent<platform::CircleCollider>();
    if (!collider || !collider->enabled()) continue;
    if (n == m_tracks.size()) m_tracks.emplace_back();
    Track& t = m_tracks[n++];
    t.object = o;
    t.radius = collider->radius;
    t.at.resize(static_cast<std::size_t>(ticks) + 1);
    const auto* move = o->getComponent<StellaMove>();
    for (int j = 0; j <= ticks; ++j) {
      const std::uint64_t tick = now + static_cast<std::uint64_t>(j);
      t.at[static_cast<std::size_t>(j)] =
          move ? Vec2{move->PredictX(tick), move->PredictY(tick)} : o->localPosition.xy();
    }
  }
  m_tracks.resize(n);
}

AutoplayPlanner::Release AutoplayPlanner::plan(const circleBall& ball, const GameObject& current,
                                               const GameObject* goal, const GameObject& camera,
                                               const CameraView& view, std::uint64_t now, int horizon) {
  const GameObject& self = ball.gameObject();
  const GameObject* root = self.parent();
  Release none;
  if (!root) return none;
  const int ticks = horizon + kMaxFlight + 1;
  m_scale = root->worldScale().x;
  const auto* ownCollider = self.getComponent<platform::CircleCollider>();
  m_ballRadius = ownCollider ? ownCollider->radius : 0;
  collectPlanets(*root, now, ticks);
  m_current = m_tracks.size();
  for (std::size_t i = 0; i < m_tracks.size(); ++i)
    if (m_tracks[i].object == &current) m_current = i;
  if (m_current == m_tracks.size()) return none;

  // The camera glides towards the circled planet all through the flight.
  const platform::Engine& engine = platform::Engine::current();
  const float dt = engine.deltaTime();
  const float smooth = camera.getComponent<CameraFollow>() ? camera.getComponent<CameraFollow>()->smooth : 0;
  m_cameraY.resize(static_cast<std::size_t>(ticks) + 1);
  platform::Vec3 cam = camera.worldPosition();
  m_cameraY[0] = cam.y;
  const Track& mine = m_tracks[m_current];
  for (int j = 1; j <= ticks; ++j) {
    const float targetY = root->worldPosition().y + root->worldScale().y * mine.at[static_cast<std::size_t>(j - 1)].y;
    cam = CameraFollow::Glide(cam, targetY, smooth, dt);
    m_cameraY[static_cast<std::size_t>(j)] = cam.y;
  }

  // Orbit steps exactly as the ball makes them, one per coming tick; each is a possible release.
  m_lands.assign(static_cast<std::size_t>(horizon) + 1, 0);
  float w = ball.w;
  Vec2 previous = ball.lastPos();
  const float radius = ball.orbitRadius();
  m_outcomes = {};
  const int perOrbit = static_cast<int>(std::ceil(2 * 3.1415927f / (std::max(ball.speed, 0.1f) * dt)));
  for (int r = 1; r <= horizon; ++r) {
    const Vec2 planet = mine.at[static_cast<std::size_t>(r - 1)];
    const Vec2 cur = BallMotion::OrbitOffset(w, ball.speed, dt, radius) + planet;
    const Vec2 velocity = BallMotion::ReleaseVelocity(ball.speed, ball.PI, BallMotion::Towards(previous, cur), ball.adjust);
    previous = cur;
    const Outcome o = fly(cur, velocity, r, ball, goal, view.Left(), view.Right(), view.Bottom(), ticks);
    m_lands[static_cast<std::size_t>(r)] = o == Outcome::Landed;
    if (r <= perOrbit) {
      std::uint64_t& tally = o == Outcome::Landed ? m_outcomes.landed
                             : o == Outcome::Lost ? m_outcomes.lost
                             : o == Outcome::Other ? m_outcomes.other
                                                   : m_outcomes.none;
      ++tally;
    }
  }

  // The middle of the first run of three or more landing releases, else of the longest run.
  Release best;
  for (int r = 1; r <= horizon;) {
    if (!m_lands[static_cast<std::size_t>(r)]) {
      ++r;
      continue;
    }
    int end = r;
    while (end + 1 <= horizon && m_lands[static_cast<std::size_t>(end + 1)]) ++end;
    const int length = end - r + 1;
    if (length > best.window) best = {true, now + static_cast<std::uint64_t>((r + end) / 2), length};
    if (length >= 3) break;
    r = end + 1;
  }
  return best;
}

AutoplayPlanner::Outcome AutoplayPlanner::fly(Vec2 pos, Vec2 velocity, int releaseOffset, const circleBall& ball,
                                              const GameObject* goal, float left, float right, float bottom0,
                                              int ticks) const {
  const platform::Engine& engine = platform::Engine::current();
  // The collider goes off in the release tick and back on when its pause is over.
  const int colliderOff = BallMotion::ColliderPauseTicks(engine.targetFrameRate());
  const float contact = m_ballRadius * m_scale;
  const float currentY = m_tracks[m_current].at[0].y;
  for (int k = releaseOffset + 1; k <= std::min(ticks, releaseOffset + kMaxFlight); ++k) {
    pos = BallMotion::FlightStep(pos, velocity, ball.gravity);
    const float wx = m_scale * pos.x, wy = m_scale * pos.y;
    const float bottom = bottom0 + (m_cameraY[static_cast<std::size_t>(k)] - m_cameraY[0]);
    if (wx < left + kEdgeMargin || wx > right - kEdgeMargin || wy < bottom + kEdgeMargin) return Outcome::Lost;
    if (k - releaseOffset < colliderOff) continue;
    const Track* hit = nullptr;
    int hits = 0;
    for (const Track& t : m_tracks) {
      const Vec2 p = t.at[static_cast<std::size_t>(k)];
      const float dx = wx - m_scale * p.x, dy = wy - m_scale * p.y;
      const float rr = contact + t.radius * m_scale;
      if (dx * dx + dy * dy < rr * rr) {
        hit = &t;
        ++hits;
      }
    }
    if (hits == 0) continue;
    if (hits > 1) return Outcome::Other;
    if (goal ? hit->object == goal : hit->at[0].y > currentY) return Outcome::Landed;
    return Outcome::Other;
  }
  return Outcome::Nothing;
}
