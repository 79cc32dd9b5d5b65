#include "app/AutoplayPlanner.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <span>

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

void AutoplayPlanner::collectPlanets(const GameObject& root, int ticks) {
  std::size_t n = 0;
  for (const GameObject* o : root.children()) {
    if (!o->activeInHierarchy() || !o->getComponent<Stella>()) continue;
    const auto* collider = o->getComponent<platform::CircleCollider>();
    if (!collider || !collider->enabled()) continue;
    if (n == m_tracks.size()) m_tracks.emplace_back();
    Track& t = m_tracks[n++];
    t.object = o;
    t.radius = collider->radius;
    if (const auto* move = o->getComponent<StellaMove>())
      t.motion = move->Now();
    else
      t.motion = {{}, {}, o->localPosition.xy(), false};
    t.at.resize(static_cast<std::size_t>(ticks) + 1);
    t.reachLow = std::numeric_limits<float>::infinity();
    t.reachHigh = -std::numeric_limits<float>::infinity();
  }
  m_tracks.resize(n);
  m_known = 0;
}

void AutoplayPlanner::predictUpTo(std::size_t count) {
  if (count <= m_known) return;
  // Ahead by a stretch at a time: each start of a stretch costs a division per planet and axis.
  constexpr std::size_t kStretch = 32;
  count = std::min(std::max(count, m_known + kStretch), static_cast<std::size_t>(m_flight.ticks) + 1);
  if (count <= m_known) return;
  const float contact = m_ballRadius * m_scale;
  for (Track& t : m_tracks) {
    const std::span<Vec2> fresh = std::span<Vec2>(t.at).subspan(m_known, count - m_known);
    StellaMove::PredictPath(t.motion, m_now + m_known, static_cast<double>(m_orbit.dt), fresh);
    // The band grows with the ticks predicted; a flight only ever reads ticks already predicted.
    const auto [low, high] = std::minmax_element(fresh.begin(), fresh.end(), [](Vec2 a, Vec2 b) { return a.y < b.y; });
    const float reach = contact + t.radius * m_scale + 1e-3f;
    t.reachLow = std::min(t.reachLow, m_scale * low->y - reach);
    t.reachHigh = std::max(t.reachHigh, m_scale * high->y + reach);
  }
  // The bands side by side, for the flights' one pass over them.
  m_reachLow.resize(m_tracks.size());
  m_reachHigh.resize(m_tracks.size());
  for (std::size_t i = 0; i < m_tracks.size(); ++i) {
    m_reachLow[i] = m_tracks[i].reachLow;
    m_reachHigh[i] = m_tracks[i].reachHigh;
  }
  // The camera glides towards the circled planet all through the flight.
  const Track& mine = m_tracks[m_current];
  for (std::size_t j = std::max<std::size_t>(1, m_known); j < count; ++j) {
    const float targetY = m_glide.rootY + m_glide.rootScaleY * mine.at[j - 1].y;
    m_glide.camera = CameraFollow::Glide(m_glide.camera, targetY, m_glide.smooth, m_orbit.dt);
    m_cameraY[j] = m_glide.camera.y;
  }
  // The view's lower edge, less the margin, as the camera has moved by then.
  for (std::size_t j = m_known; j < count; ++j)
    m_lowEdge[j] = m_flight.bottom + (m_cameraY[j] - m_cameraY[0]) + kEdgeMargin;
  m_known = count;
}

AutoplayPlanner::Release AutoplayPlanner::plan(const circleBall& ball, const GameObject& current,
                                               const GameObject* goal, const GameObject& camera,
                                               const CameraView& view, std::uint64_t now, int horizon) {
  begin(ball, current, goal, camera, view, now, horizon);
  advance(horizon);
  return result();
}

void AutoplayPlanner::begin(const circleBall& ball, const GameObject& current, const GameObject* goal,
                            const GameObject& camera, const CameraView& view, std::uint64_t now, int horizon) {
  m_horizon = 0;
  m_flown = 0;
  m_runStart = 0;
  m_closedRun = false;
  m_now = now;
  m_outcomes = {};
  const GameObject& self = ball.gameObject();
  const GameObject* root = self.parent();
  if (!root) return;
  const int ticks = horizon + kMaxFlight + 1;
  m_scale = root->worldScale().x;
  const auto* ownCollider = self.getComponent<platform::CircleCollider>();
  m_ballRadius = ownCollider ? ownCollider->radius : 0;
  collectPlanets(*root, ticks);
  m_current = m_tracks.size();
  for (std::size_t i = 0; i < m_tracks.size(); ++i)
    if (m_tracks[i].object == &current) m_current = i;
  if (m_current == m_tracks.size()) return;

  const platform::Engine& engine = platform::Engine::current();
  const float dt = engine.deltaTime();
  const float smooth = camera.getComponent<CameraFollow>() ? camera.getComponent<CameraFollow>()->smooth : 0;
  m_cameraY.resize(static_cast<std::size_t>(ticks) + 1);
  m_lowEdge.resize(static_cast<std::size_t>(ticks) + 1);
  m_glide = {camera.worldPosition(), smooth, root->worldPosition().y, root->worldScale().y};
  m_cameraY[0] = m_glide.camera.y;

  // Orbit steps exactly as the ball makes them, one per coming tick; each is a possible release.
  m_lands.assign(static_cast<std::size_t>(horizon) + 1, 0);
  m_orbit = {ball.w, ball.lastPos(), ball.orbitRadius(), ball.speed, ball.PI, ball.adjust, dt};
  m_flight = {ball.gravity, goal, view.Left(), view.Right(), view.Bottom(), ticks};
  m_perOrbit = static_cast<int>(std::ceil(2 * 3.1415927f / (std::max(ball.speed, 0.1f) * dt)));
  m_horizon = horizon;
}

void AutoplayPlanner::advance(int releases) {
  if (done()) return;  // also a search that found no circled planet: m_horizon is 0 then
  const Track& mine = m_tracks[m_current];
  for (int n = 0; n < releases && !done(); ++n) {
    const int r = ++m_flown;
    // The release reads its planet's place; its flight the planets and the camera up to
    // kMaxFlight ticks past it.
    predictUpTo(static_cast<std::size_t>(r + kMaxFlight) + 1);
    const Vec2 planet = mine.at[static_cast<std::size_t>(r - 1)];
    const Vec2 cur = BallMotion::OrbitOffset(m_orbit.w, m_orbit.speed, m_orbit.dt, m_orbit.radius) + planet;
    const Vec2 velocity = BallMotion::ReleaseVelocity(m_orbit.speed, m_orbit.pi,
                                                      BallMotion::Towards(m_orbit.previous, cur), m_orbit.adjust);
    m_orbit.previous = cur;
    const Outcome o = fly(cur, velocity, r);
    m_lands[static_cast<std::size_t>(r)] = o == Outcome::Landed;
    // A run of three or more landing releases that a release after it closes is the answer,
    // whatever the releases still to fly give.
    if (o == Outcome::Landed) {
      if (m_runStart == 0) m_runStart = r;
    } else {
      if (m_runStart > 0 && r - m_runStart >= 3) m_closedRun = true;
      m_runStart = 0;
    }
    if (r <= m_perOrbit) {
      std::uint64_t& tally = o == Outcome::Landed ? m_outcomes.landed
                             : o == Outcome::Lost ? m_outcomes.lost
                             : o == Outcome::Other ? m_outcomes.other
                                                   : m_outcomes.none;
      ++tally;
    }
  }
}

AutoplayPlanner::Run AutoplayPlanner::nextRun(int from) const {
  int r = from;
  while (r <= m_flown && !m_lands[static_cast<std::size_t>(r)]) ++r;
  if (r > m_flown) return {};
  int end = r;
  while (end + 1 <= m_flown && m_lands[static_cast<std::size_t>(end + 1)]) ++end;
  return {r, end};
}

bool AutoplayPlanner::decided() const { return m_flown >= m_horizon || m_closedRun; }

bool AutoplayPlanner::done() const {
  // Past the answer, only the first orbit's releases are still wanted, for their tallies.
  return decided() && m_flown >= std::min(m_perOrbit, m_horizon);
}

bool AutoplayPlanner::ruledOut(std::uint64_t tick) const {
  if (tick <= m_now) return true;
  const std::uint64_t r = tick - m_now;
  if (r > static_cast<std::uint64_t>(m_horizon)) return true;
  return r <= static_cast<std::uint64_t>(m_flown) && !m_lands[static_cast<std::size_t>(r)];
}

AutoplayPlanner::Release AutoplayPlanner::result() const {
  // The middle of the first run of three or more landing releases, else of the longest run.
  Release best;
  for (Run run = nextRun(1); run.start > 0; run = nextRun(run.end + 1)) {
    if (run.length() > best.window)
      best = {true, m_now + static_cast<std::uint64_t>((run.start + run.end) / 2), run.length()};
    if (run.length() >= 3) break;
  }
  return best;
}

AutoplayPlanner::Outcome AutoplayPlanner::fly(Vec2 pos, Vec2 velocity, int releaseOffset) const {
  const GameObject* goal = m_flight.goal;
  const float leftEdge = m_flight.left + kEdgeMargin, rightEdge = m_flight.right - kEdgeMargin;
  const int ticks = m_flight.ticks;
  const std::size_t bands = m_reachLow.size();
  const platform::Engine& engine = platform::Engine::current();
  // The collider goes off in the release tick and back on when its pause is over.
  const int colliderOff = BallMotion::ColliderPauseTicks(engine.targetFrameRate());
  const float contact = m_ballRadius * m_scale;
  const float currentY = m_tracks[m_current].at[0].y;
  for (int k = releaseOffset + 1; k <= std::min(ticks, releaseOffset + kMaxFlight); ++k) {
    pos = BallMotion::FlightStep(pos, velocity, m_flight.gravity);
    const float wx = m_scale * pos.x, wy = m_scale * pos.y;
    if (wx < leftEdge || wx > rightEdge || wy < m_lowEdge[static_cast<std::size_t>(k)]) return Outcome::Lost;
    if (k - releaseOffset < colliderOff) continue;
    const Track* hit = nullptr;
    int hits = 0;
    // The planets whose band holds the ball, as bits, 64 at a time; most ticks find none.
    for (std::size_t base = 0; base < bands; base += 64) {
      std::uint64_t near = 0;
      for (std::size_t i = base; i < std::min(bands, base + 64); ++i)
        near |= static_cast<std::uint64_t>((wy >= m_reachLow[i]) & (wy <= m_reachHigh[i])) << (i - base);
      for (; near != 0; near &= near - 1) {
        const Track& t = m_tracks[base + static_cast<std::size_t>(std::countr_zero(near))];
        const Vec2 p = t.at[static_cast<std::size_t>(k)];
        const float dx = wx - m_scale * p.x, dy = wy - m_scale * p.y;
        const float rr = contact + t.radius * m_scale;
        if (dx * dx + dy * dy < rr * rr) {
          hit = &t;
          ++hits;
        }
      }
    }
    if (hits == 0) continue;
    if (hits > 1) return Outcome::Other;
    if (goal ? hit->object == goal : hit->at[0].y > currentY) return Outcome::Landed;
    return Outcome::Other;
  }
  return Outcome::Nothing;
}
