#pragma once
// The ball's motion, one model for the ball itself (circleBall) and for the built-in player's
// prediction of it (app/AutoplayPlanner), so that a predicted flight is the flight the ball flies,
// to the last bit: the orbit step, the release, the flight step and the collider's pause.

#include "platform/Math.h"
#include "platform/core/PortableMath.h"
#include "platform/Routine.h"

class BallMotion {
 public:
  BallMotion() = delete;

  // How long the ball's collider stays off after a release, in seconds of game time.
  static constexpr float kColliderPause = 0.1f;

  // One orbit step: the angle w grows by the angular speed times the frame time; the result is the
  // ball's offset from the planet's centre at the orbit radius.
  static platform::Vec2 OrbitOffset(float& w, float speed, float deltaTime, float radius) {
    w = w + speed * deltaTime;
    double s, c;
    platform::portable::sinCos(w, s, c);  // the single-precision cosine and sine, rounded once
    return {static_cast<float>(c) * radius, static_cast<float>(s) * radius};
  }

  // The direction of travel between two orbit positions, as a unit vector; none when the ball has
  // not moved.
  static platform::Vec2 Towards(platform::Vec2 from, platform::Vec2 to) {
    const platform::Vec2 step = to - from;
    const float length = step.length();
    return length <= 0.00001f ? platform::Vec2{} : platform::Vec2{step.x / length, step.y / length};
  }

  // The velocity with which a tap releases the ball along its direction of travel.
  static platform::Vec2 ReleaseVelocity(float speed, float pi, platform::Vec2 towards, float adjust) {
    return (speed * pi) * towards * adjust;
  }

  // One flight step, made once per frame without the frame time: gravity joins the velocity, the
  // velocity moves the position. Returns the new position.
  static platform::Vec2 FlightStep(platform::Vec2 position, platform::Vec2& velocity, platform::Vec2 gravity) {
    velocity = velocity + gravity;
    return {position.x + velocity.x, position.y + velocity.y};
  }

  // The collider is off in the release tick and comes back on this many ticks later, as the
  // engine counts the pause.
  static int ColliderPauseTicks(int frameRate) {
    return static_cast<int>(platform::WaitForSeconds::ticksFor(kColliderPause, frameRate));
  }
};
