#pragma once
// Makes a planet drift back and forth sideways and up and down, each axis ping-ponging between
// two values with its own leg duration, until the planet's tweens are stopped.
#include <cstdint>
#include <span>

#include "platform/Math.h"

#include "platform/Scene.h"

class StellaMove : public platform::Component {
 public:
  enum class Method : std::int32_t { None = 0, Line = 1, Wave = 2 };

  float XOffset = 250;
  float YOffset = 15;
  float XDuration = 3;
  float YDuration = 3;

  void SetMethod(Method method) { m_method = method; }
  // Draws fresh offsets and durations, then starts the motion.
  void Play();
  // Starts the two endless legs from the current offsets and durations.
  void StartMotion();

  // The planet's local x or y once the tweens have stepped in that game tick (this one or a later one),
  // if its motion keeps running; the autoplay aims at moving planets with it. A planet that is not
  // moving stays where it is.
  float PredictX(std::uint64_t tick) const;
  float PredictY(std::uint64_t tick) const;
  // PredictX and PredictY for the ticks first, first + 1, ..., one per element of path.
  void PredictPath(std::uint64_t first, std::span<platform::Vec2> path) const;

 private:
  struct Leg;

 public:
  // The motion as it stands now, to predict from in later ticks, while the planet's tweens go on
  // (a prediction made then from the motion as it is then could differ in its last bits).
  struct Snapshot;
  Snapshot Now() const;
  // dt: the frame time then (the frame time of the tick the snapshot was taken in).
  static void PredictPath(const Snapshot& motion, std::uint64_t first, double dt, std::span<platform::Vec2> path);
  // The lowest local y that the motion can bring the planet to in any later tick: a leg only ever
  // runs between its ends (and the first from where it started).
  static float LowestY(const Snapshot& motion);
  bool moving() const;

 private:
  // The running leg of one axis as its tween runs it: the value it started from, the two ends it
  // ping-pongs between (heading for `to` now), the seconds per leg and the tick it started in.
  struct Leg {
    float start = 0, from = 0, to = 0, time = 0;
    std::uint64_t startTick = 0;
    bool active = false;
    // Ticks per leg at the frame time it was counted for; counted on first use, since the
    // prediction asks for it once per planet and coming tick.
    mutable std::uint64_t ticks = 0;
    mutable double ticksAtDt = 0;
  };
  static std::uint64_t LegTicks(const Leg& leg, double dt);
  void RandomProperties();
  void PingPongX(float from, float to, float time);
  void PingPongY(float from, float to, float time);
  float Predict(const Leg& leg, float current, std::uint64_t tick) const;
  // Where the running leg has brought the axis in that tick, the motion going on.
  static float Along(const Leg& leg, float current, std::uint64_t tick, double dt);
  // Along for the ticks first, first + 1, ..., into one axis of path.
  static void AlongPath(const Leg& leg, float current, std::uint64_t first, double dt, std::span<platform::Vec2> path,
                        float platform::Vec2::*axis);

  Method m_method = Method::None;
  Leg m_x, m_y;

 public:
  struct Snapshot {
    Leg x, y;
    platform::Vec2 at;
    bool moving = false;
  };
};
