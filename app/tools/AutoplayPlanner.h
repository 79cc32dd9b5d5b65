#pragma once
// The prediction behind the autoplay: from the state after a tick, the flight that a release in
// each of the coming ticks would fly, tick by tick as the engine runs it (orbit step, release,
// gravity and move, the edge test against the gliding camera, the contacts once the collider is
// back on).
#include <cstdint>
#include <vector>

#include "platform/Math.h"
#include "platform/Scene.h"
#include "playfield/StellaMove.h"

class circleBall;
class CameraView;
namespace platform {
class CircleCollider;
}

class AutoplayPlanner {
 public:
  struct Release {
    bool found = false;
    std::uint64_t tick = 0;  // the tick in which the ball is to be released
    int window = 0;          // how many neighbouring release ticks land as well
  };

  // tallyFirstOrbit: whether a search goes on past its answer until its first orbit is flown, for
  // lastOutcomes; the game never reads them, so its player leaves them out.
  explicit AutoplayPlanner(bool tallyFirstOrbit = false) : m_tallyFirstOrbit(tallyFirstOrbit) {}

  // Searches the releases in the ticks after `now` (tick count once `now` has fully run), up to
  // horizon ticks ahead, for a flight that ends on `goal`, or on any planet above the current
  // one when goal is null.
  Release plan(const circleBall& ball, const platform::GameObject& current, const platform::GameObject* goal,
               const platform::GameObject& camera, const CameraView& view, std::uint64_t now, int horizon);

  // The same search in steps, so that it need not be flown in one tick: begin takes everything
  // the search reads from the scene now; advance flies up to `releases` more releases, in order;
  // advanceBySteps flies releases, in order, until their flights have taken at least `steps` steps
  // (a release's own orbit step and each tick predicted count as a few) and returns the steps
  // taken; result is plan's answer once decided() holds (all flown, or a run that the rest cannot
  // change), else the answer from the releases flown so far. done() once nothing more is wanted:
  // the answer decided and, when tallied, the first orbit flown for lastOutcomes.
  void begin(const circleBall& ball, const platform::GameObject& current, const platform::GameObject* goal,
             const platform::GameObject& camera, const CameraView& view, std::uint64_t now, int horizon);
  void advance(int releases);
  int advanceBySteps(int steps);
  bool done() const;
  bool decided() const;
  Release result() const;
  // Whether the release in that tick is known not to be the answer, whatever the releases not yet
  // flown give: outside the horizon, flown without landing (the answer always lands), or landing
  // in a run of landings whose middle cannot be that tick, or whose run the rule of result() passes
  // over for another run already flown.
  bool ruledOut(std::uint64_t tick) const;

  // How the releases of the last search's first orbit would have ended: on the goal, lost past
  // an edge, on another planet (its own or one below), or still in the air after the longest
  // flight followed. The soak benchmark reports them to show that a bad tap is lost.
  struct Outcomes {
    std::uint64_t landed = 0, lost = 0, other = 0, none = 0;
  };
  const Outcomes& lastOutcomes() const { return m_outcomes; }

  // The planet that the ball should aim for: the lowest active planet above the one it circles.
  // A member for the parts it keeps of the playfield's children: most children are not planets.
  platform::GameObject* nextAbove(const platform::GameObject& root, const platform::GameObject& current);

 private:
  // Below: the flight fell below every planet that it could land on and cannot climb back; known
  // only where the outcome is not tallied (other flights follow it to its end).
  enum class Outcome { Lost, Landed, Other, Nothing, Below };
  struct Track {
    const platform::GameObject* object = nullptr;
    float radius = 0;                     // collider radius, playfield units
    platform::Vec2 first;                 // local (x, y) after the tween step of tick now
    StellaMove::Snapshot motion;          // its motion at the search's start (standing still if none)
  };
  // The planets as a flight tests them, a row of kLanes slots per tick and group of planets, so
  // that one tick of a flight tests a whole group at once: world x and y, and the squared distance
  // (ball and planet radius) at which the ball touches. Slots past the last planet lie at infinity.
  static constexpr std::size_t kLanes = 8;
  struct Slots {
    std::vector<float> x, y;    // [(j * groups + g) * kLanes + lane]
    std::vector<float> touch;   // [g * kLanes + lane]
    std::vector<std::uint8_t> landing;  // per group: the lanes whose planet a landing on counts
    std::size_t groups = 0;
  };
  // One flight followed: how it ended and how many of its steps were flown (with the ticks it had
  // predicted, counted as steps).
  struct Flown {
    Outcome outcome = Outcome::Nothing;
    int steps = 0;
  };
  // The parts of a child of the playfield that a search reads, looked up once per object and kept
  // by the child's place among its siblings (which seldom changes).
  struct Parts {
    platform::ObjectRef life;
    std::size_t components = 0;
    bool planet = false;
    const platform::CircleCollider* collider = nullptr;
    const StellaMove* move = nullptr;
  };
  const Parts& partsOf(std::size_t child, const platform::GameObject& o);
  // The parts of every child of root, and which children are planets, looked at again only when
  // the scene's structure has changed since: a search then visits the planets alone.
  void refreshParts(const platform::GameObject& root);
  void collectPlanets(const platform::GameObject& root, int ticks);
  // The squared touch distances and the planets a landing on counts, once their places now are known.
  void touchRules();
  // Predicts the planets and the camera for the ticks now + j, j < count, not yet predicted: a
  // search predicts only as far as the releases flown so far need. Returns the ticks predicted.
  int predictUpTo(std::size_t count);
  // A tick predicted costs about as much as this many flight steps.
  static constexpr int kPredictedTickSteps = 8;
  // Flies the next release; returns the steps it took, its prediction counted as steps.
  int flyNext();
  // Follows a flight until it ends, or until it falls below landFloor (world y) for good.
  Flown fly(platform::Vec2 pos, platform::Vec2 velocity, int releaseOffset, float landFloor);
  // A run of landing releases among those flown, start to end; start 0 when there is none.
  struct Run {
    int start = 0, end = -1;
    int length() const { return end - start + 1; }
  };
  // The first run that begins at release `from` or later.
  Run nextRun(int from) const;

  // The ball's orbit as the releases step it, from the state at begin.
  struct Orbit {
    float w = 0;
    platform::Vec2 previous;
    float radius = 0, speed = 0, pi = 0, adjust = 1, dt = 0;
  };
  // The camera's glide as the prediction steps it.
  struct Glide {
    platform::Vec3 camera;
    float smooth = 0, rootY = 0, rootScaleY = 1;
  };
  // What every flight of the search is tested against, as it was at begin.
  struct Flight {
    platform::Vec2 gravity;
    const platform::GameObject* goal = nullptr;
    float left = 0, right = 0, bottom = 0;
    int ticks = 0;
    int colliderOff = 0;  // flight steps before the collider is back on
    // The world y below which a ball falling cannot touch any planet that a landing on counts
    // (minus infinity where gravity would lift it back).
    float landFloor = 0;
  };

  std::vector<Parts> m_parts;  // by place among the playfield's children
  std::vector<std::size_t> m_planetChildren;  // the places of the planets among them, in order
  const platform::GameObject* m_partsRoot = nullptr;
  std::uint64_t m_partsVersion = 0;
  std::size_t m_partsChildren = 0;  // how many children root had then
  std::vector<Track> m_tracks;
  Slots m_slots;
  std::vector<platform::Vec2> m_mine;  // the circled planet's local (x, y) after the tween step of tick now + j
  std::vector<platform::Vec2> m_path;  // one planet's stretch as it is predicted
  std::vector<float> m_cameraY;  // the camera's world y after its step in tick now + j
  std::vector<float> m_lowEdge;  // the world y below which a flight in tick now + j counts as lost
  std::vector<char> m_lands;     // per release offset: the flight lands on the goal
  Outcomes m_outcomes;
  std::size_t m_current = 0;     // index of the circled planet in m_tracks
  float m_scale = 0.01f;         // world units per playfield unit
  float m_ballRadius = 0;
  Orbit m_orbit;
  Glide m_glide;
  Flight m_flight;
  std::size_t m_known = 0;  // ticks now + j, j < m_known, predicted
  std::uint64_t m_now = 0;
  int m_horizon = 0, m_flown = 0, m_perOrbit = 0;
  int m_runStart = 0;        // the release that began the run of landings still open, 0 if none
  bool m_closedRun = false;  // a run of three or more landings has been closed
  bool m_tallyFirstOrbit = false;
};
