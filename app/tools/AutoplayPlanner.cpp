#include "app/tools/AutoplayPlanner.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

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
  refreshParts(root);
  GameObject* best = nullptr;
  const std::vector<GameObject*>& children = root.children();
  for (const std::size_t child : m_planetChildren) {
    GameObject* o = children[child];
    // The cheap tests first: most planets are not above the current one and below the best.
    if (o->localPosition.y <= current.localPosition.y) continue;
    if (best && o->localPosition.y >= best->localPosition.y) continue;
    if (o == &current || !o->activeInHierarchy()) continue;
    best = o;
  }
  return best;
}

void AutoplayPlanner::refreshParts(const GameObject& root) {
  const std::uint64_t version = root.scene().structureVersion();
  const std::vector<GameObject*>& children = root.children();
  if (&root == m_partsRoot && version == m_partsVersion && children.size() == m_partsChildren) return;
  m_planetChildren.clear();
  for (std::size_t child = 0; child < children.size(); ++child)
    if (partsOf(child, *children[child]).planet) m_planetChildren.push_back(child);
  m_partsRoot = &root;
  m_partsVersion = version;
  m_partsChildren = children.size();
}

const AutoplayPlanner::Parts& AutoplayPlanner::partsOf(std::size_t child, const GameObject& o) {
  if (m_parts.size() <= child) m_parts.resize(child + 1);
  Parts& parts = m_parts[child];
  // Components are never taken off an object: the same live object with as many components has
  // the same ones.
  if (parts.life.get() == &o && parts.components == o.components().size()) return parts;
  parts.life = o.ref();
  parts.components = o.components().size();
  parts.planet = o.getComponent<Stella>() != nullptr;
  parts.collider = parts.planet ? o.getComponent<platform::CircleCollider>() : nullptr;
  parts.move = parts.planet ? o.getComponent<StellaMove>() : nullptr;
  return parts;
}

void AutoplayPlanner::collectPlanets(const GameObject& root, int ticks) {
  std::size_t n = 0;
  refreshParts(root);
  const std::vector<GameObject*>& children = root.children();
  for (const std::size_t child : m_planetChildren) {
    const GameObject* o = children[child];
    if (!o->activeInHierarchy()) continue;
    const Parts& parts = m_parts[child];
    const platform::CircleCollider* collider = parts.collider;
    if (!collider || !collider->enabled()) continue;
    if (n == m_tracks.size()) m_tracks.emplace_back();
    Track& t = m_tracks[n++];
    t.object = o;
    t.radius = collider->radius;
    if (const StellaMove* move = parts.move)
      t.motion = move->Now();
    else
      t.motion = {{}, {}, o->localPosition.xy(), false};
  }
  m_tracks.resize(n);
  m_known = 0;
  m_mine.resize(static_cast<std::size_t>(ticks) + 1);
  m_slots.groups = (n + kLanes - 1) / kLanes;
  const std::size_t row = m_slots.groups * kLanes;
  m_slots.x.resize((static_cast<std::size_t>(ticks) + 1) * row);
  m_slots.y.resize(m_slots.x.size());
  m_slots.touch.assign(row, 0);
  m_slots.landing.assign(m_slots.groups, 0);
}

void AutoplayPlanner::touchRules() {
  const float contact = m_ballRadius * m_scale;
  const float currentY = m_tracks[m_current].first.y;
  float floor = std::numeric_limits<float>::infinity();
  for (std::size_t i = 0; i < m_tracks.size(); ++i) {
    const Track& t = m_tracks[i];
    const float rr = contact + t.radius * m_scale;
    m_slots.touch[i] = rr * rr;
    const bool landing = m_flight.goal ? t.object == m_flight.goal : t.first.y > currentY;
    if (!landing) continue;
    m_slots.landing[i / kLanes] |= static_cast<std::uint8_t>(1u << (i % kLanes));
    // A margin for rounding: the floor never cuts a flight that could still touch.
    floor = std::min(floor, m_scale * StellaMove::LowestY(t.motion) - rr - 1e-3f);
  }
  // Falling with gravity pulling down, the ball only goes lower.
  const bool fallsForGood = m_flight.gravity.y <= 0 && m_scale > 0;
  m_flight.landFloor = fallsForGood ? floor : -std::numeric_limits<float>::infinity();
}

int AutoplayPlanner::predictUpTo(std::size_t count) {
  if (count <= m_known) return 0;
  // Ahead by a stretch at a time: each start of a stretch costs a division per planet and axis.
  constexpr std::size_t kStretch = 8;
  count = std::min(std::max(count, m_known + kStretch), static_cast<std::size_t>(m_flight.ticks) + 1);
  if (count <= m_known) return 0;
  const std::size_t fresh = count - m_known;
  // Each planet's stretch goes through a small buffer straight into the rows that the flights
  // read; only the circled planet's path is kept whole, for the releases and the camera.
  if (m_path.size() < fresh) m_path.resize(fresh);
  const std::span<Vec2> path(m_path.data(), fresh);
  const std::size_t row = m_slots.groups * kLanes;
  for (std::size_t i = 0; i < m_tracks.size(); ++i) {
    Track& t = m_tracks[i];
    StellaMove::PredictPath(t.motion, m_now + m_known, static_cast<double>(m_orbit.dt), path);
    if (m_known == 0) t.first = path[0];
    if (i == m_current) std::copy(path.begin(), path.end(), m_mine.begin() + static_cast<std::ptrdiff_t>(m_known));
    for (std::size_t j = 0; j < fresh; ++j) {
      m_slots.x[(m_known + j) * row + i] = m_scale * path[j].x;
      m_slots.y[(m_known + j) * row + i] = m_scale * path[j].y;
    }
  }
  constexpr float far = std::numeric_limits<float>::infinity();
  for (std::size_t j = m_known; j < count; ++j) {
    std::fill(m_slots.x.begin() + static_cast<std::ptrdiff_t>(j * row + m_tracks.size()),
              m_slots.x.begin() + static_cast<std::ptrdiff_t>((j + 1) * row), far);
    std::fill(m_slots.y.begin() + static_cast<std::ptrdiff_t>(j * row + m_tracks.size()),
              m_slots.y.begin() + static_cast<std::ptrdiff_t>((j + 1) * row), far);
  }
  // What a single touch means, known once the planets' places now are.
  if (m_known == 0) touchRules();
  // The camera glides towards the circled planet all through the flight.
  for (std::size_t j = std::max<std::size_t>(1, m_known); j < count; ++j) {
    const float targetY = m_glide.rootY + m_glide.rootScaleY * m_mine[j - 1].y;
    m_glide.camera = CameraFollow::Glide(m_glide.camera, targetY, m_glide.smooth, m_orbit.dt);
    m_cameraY[j] = m_glide.camera.y;
  }
  // The view's lower edge, less the margin, as the camera has moved by then.
  for (std::size_t j = m_known; j < count; ++j)
    m_lowEdge[j] = m_flight.bottom + (m_cameraY[j] - m_cameraY[0]) + kEdgeMargin;
  m_known = count;
  return static_cast<int>(fresh);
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

  const platform::Engine& engine = self.scene().engine();
  const float dt = engine.deltaTime();
  const auto* follow = camera.getComponent<CameraFollow>();
  const float smooth = follow ? follow->smooth : 0;
  m_cameraY.resize(static_cast<std::size_t>(ticks) + 1);
  m_lowEdge.resize(static_cast<std::size_t>(ticks) + 1);
  m_glide = {camera.worldPosition(), smooth, root->worldPosition().y, root->worldScale().y};
  m_cameraY[0] = m_glide.camera.y;

  // Orbit steps exactly as the ball makes them, one per coming tick; each is a possible release.
  m_lands.assign(static_cast<std::size_t>(horizon) + 1, 0);
  m_orbit = {ball.w, ball.lastPos(), ball.orbitRadius(), ball.speed, ball.PI, ball.adjust, dt};
  m_flight = {ball.gravity, goal, view.Left(), view.Right(), view.Bottom(), ticks,
              BallMotion::ColliderPauseTicks(engine.targetFrameRate())};
  m_perOrbit = static_cast<int>(std::ceil(2 * 3.1415927f / (std::max(ball.speed, 0.1f) * dt)));
  m_horizon = horizon;
}

void AutoplayPlanner::advance(int releases) {
  for (int n = 0; n < releases && !done(); ++n) flyNext();  // done also when no circled planet was found
}

int AutoplayPlanner::advanceBySteps(int steps) {
  int taken = 0;
  while (taken < steps && !done()) taken += flyNext();
  return taken;
}

int AutoplayPlanner::flyNext() {
  // A release's orbit step (a sine and cosine, a square root) costs about as much as this many
  // flight steps.
  constexpr int kReleaseSteps = 4;
  const int r = ++m_flown;
  // The release reads its planet's place in the tick before; its flight predicts what it reaches.
  const int predicted = predictUpTo(static_cast<std::size_t>(r));
  const Vec2 planet = m_mine[static_cast<std::size_t>(r - 1)];
  const Vec2 cur = BallMotion::OrbitOffset(m_orbit.w, m_orbit.speed, m_orbit.dt, m_orbit.radius) + planet;
  const Vec2 velocity = BallMotion::ReleaseVelocity(m_orbit.speed, m_orbit.pi,
                                                    BallMotion::Towards(m_orbit.previous, cur), m_orbit.adjust);
  m_orbit.previous = cur;
  // A flight whose outcome is tallied is followed to its end; any other only until it cannot land.
  const bool tallied = m_tallyFirstOrbit && r <= m_perOrbit;
  const Flown flown = fly(cur, velocity, r, tallied ? -std::numeric_limits<float>::infinity() : m_flight.landFloor);
  const Outcome o = flown.outcome;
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
  return flown.steps + kReleaseSteps + predicted * kPredictedTickSteps;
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
  if (!decided()) return false;
  // Past the answer, only the first orbit's releases are still wanted, and only for their tallies.
  return !m_tallyFirstOrbit || m_flown >= std::min(m_perOrbit, m_horizon);
}

bool AutoplayPlanner::ruledOut(std::uint64_t tick) const {
  if (tick <= m_now) return true;
  const std::uint64_t offset = tick - m_now;
  if (offset > static_cast<std::uint64_t>(m_horizon)) return true;
  const int r = static_cast<int>(offset);
  if (r > m_flown) return false;  // anything may come of a release not flown yet
  if (!m_lands[static_cast<std::size_t>(r)]) return true;
  // r lands. The runs before the one it lies in are closed, and so is the start of its own: the
  // release before it is flown and does not land (or there is none). Its end can only move on,
  // and with it the middle, never back.
  Run mine;
  int longestBefore = 0;
  for (Run run = nextRun(1); run.start > 0; run = nextRun(run.end + 1)) {
    if (run.end >= r) {
      mine = run;
      break;
    }
    // A closed run of three or more is the answer itself, and it lies before r.
    if (run.length() >= 3) return true;
    longestBefore = std::max(longestBefore, run.length());
  }
  const int middle = (mine.start + mine.end) / 2;
  if (middle > r) return true;
  const bool closed = mine.end < m_flown;
  if (!closed) return false;
  if (middle < r) return true;
  // r is the middle of a closed run. Of three or more, it is the answer (no run before it is). A
  // shorter one loses to a run before it that is at least as long, and to one after it that is
  // longer, even while that one is still open.
  if (mine.length() >= 3) return false;
  if (longestBefore >= mine.length()) return true;
  for (Run run = nextRun(mine.end + 1); run.start > 0; run = nextRun(run.end + 1))
    if (run.length() > mine.length()) return true;
  return false;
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

namespace {
// The lanes of one group of eight whose planet the ball at (wx, wy) touches, as bits: the whole
// group at once where the processor has four-wide vectors, each with the same arithmetic as one
// planet at a time (no fused multiply-add), so that either form gives the same bits.
std::uint32_t lanesTouched(const float* x, const float* y, const float* touch, float wx, float wy) {
#if defined(__SSE2__)
  const __m128 bx = _mm_set1_ps(wx), by = _mm_set1_ps(wy);
  const auto four = [&](int at) {
    const __m128 dx = _mm_sub_ps(bx, _mm_loadu_ps(x + at)), dy = _mm_sub_ps(by, _mm_loadu_ps(y + at));
    const __m128 distance = _mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy));
    return static_cast<std::uint32_t>(_mm_movemask_ps(_mm_cmplt_ps(distance, _mm_loadu_ps(touch + at))));
  };
  return four(0) | four(4) << 4;
#else
  std::uint32_t touched = 0;
  for (int i = 0; i < 8; ++i) {
    const float dx = wx - x[i], dy = wy - y[i];
    touched |= static_cast<std::uint32_t>(dx * dx + dy * dy < touch[i]) << i;
  }
  return touched;
#endif
}
}  // namespace

AutoplayPlanner::Flown AutoplayPlanner::fly(Vec2 pos, Vec2 velocity, int releaseOffset, float landFloor) {
  static_assert(kLanes == 8, "lanesTouched tests eight planets at a time");
  const float leftEdge = m_flight.left + kEdgeMargin, rightEdge = m_flight.right - kEdgeMargin;
  const int last = std::min(m_flight.ticks, releaseOffset + kMaxFlight);
  const std::size_t groups = m_slots.groups, row = groups * kLanes;
  const float* touch = m_slots.touch.data();
  int predicted = 0;
  for (int k = releaseOffset + 1; k <= last; ++k) {
    // Most flights end long before the longest: the ticks past the furthest one flown so far are
    // predicted only when a flight reaches them.
    if (static_cast<std::size_t>(k) >= m_known) predicted += predictUpTo(static_cast<std::size_t>(k) + 1);
    pos = BallMotion::FlightStep(pos, velocity, m_flight.gravity);
    const float wx = m_scale * pos.x, wy = m_scale * pos.y;
    const int steps = k - releaseOffset;
    if (wx < leftEdge || wx > rightEdge || wy < m_lowEdge[static_cast<std::size_t>(k)])
      return {Outcome::Lost, steps + predicted * kPredictedTickSteps};
    if (wy < landFloor && velocity.y <= 0) return {Outcome::Below, steps + predicted * kPredictedTickSteps};
    // The collider goes off in the release tick and back on when its pause is over.
    if (steps < m_flight.colliderOff) continue;
    const float* x = &m_slots.x[static_cast<std::size_t>(k) * row];
    const float* y = &m_slots.y[static_cast<std::size_t>(k) * row];
    int hits = 0;  // one, or two for more than one
    bool landing = false;
    for (std::size_t g = 0; g < groups; ++g) {
      const std::uint32_t touched = lanesTouched(x + g * kLanes, y + g * kLanes, touch + g * kLanes, wx, wy);
      if (touched == 0) continue;
      hits += (touched & (touched - 1)) != 0 ? 2 : 1;
      landing = (touched & m_slots.landing[g]) != 0;
    }
    if (hits == 0) continue;
    const int cost = steps + predicted * kPredictedTickSteps;
    if (hits > 1) return {Outcome::Other, cost};
    return {landing ? Outcome::Landed : Outcome::Other, cost};
  }
  return {Outcome::Nothing, last - releaseOffset + predicted * kPredictedTickSteps};
}
