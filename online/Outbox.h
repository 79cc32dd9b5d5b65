#pragma once
// What the device holds that the service has not acknowledged yet, kept in the preference store so
// that it outlives a quit, a crash and a relaunch: the newest best, the encoded run that reached it
// (when the game made one), and the newest diamond count. The values are absolute, so a send cut
// short by a crash is simply sent again: the service takes the same value twice and counts nothing
// twice.
//
// Only the main thread uses it. Nothing here writes the file: the callers flush with their own keys.
#include <optional>
#include <string>

class Outbox {
 public:
  Outbox() = delete;

  // The preference keys: short enough to be made without the heap, as they are on a landing.
  static constexpr const char* kBestKey = "OUTBOX_BEST";
  static constexpr const char* kDiamondKey = "OUTBOX_DIAMOND";
  static constexpr const char* kRunKey = "OUTBOX_RUN";
  static constexpr const char* kRunBestKey = "OUTBOX_RUN_BEST";

  struct Run {
    int best = 0;        // the best the run reached
    std::string record;  // the encoded run, opaque here
  };

  static std::optional<int> Best();
  static std::optional<int> Diamonds();
  static std::optional<Run> RunRecord();
  // Whether a run waits, without copying its record out.
  static bool RunWaits();

  // A run raised the best: it waits, with the run's record, which replaces an older one (a run of a
  // lower best proves nothing about this one).
  static void HoldBest(int best, const std::optional<std::string>& run);
  // The device's best that the service lacks (found by the record read): it waits; a run stays.
  static void HoldBestOnly(int best);
  // The service holds at least `best` now: a waiting best no higher than that is done. Its run stays
  // until its own upload is acknowledged. Returns whether anything changed.
  static bool BestHeld(int best);

  // The device changed its diamond count: it waits until the service acknowledges it.
  static void HoldDiamonds(int count);
  // Returns whether anything changed.
  static bool DiamondsAcknowledged();

  // The service took the run of `best`: it is done, unless a newer run has replaced it meanwhile.
  static bool RunAcknowledged(int best);
};
