#pragma once
// Records the session's runs as they are played (RunRecord): the first start draws the run seed and
// seeds the simulation with it; releases, continues and restarts are kept at the tick they first act in.
// A replay gives the seed to use instead. Past the record's two hours it stops recording, and a best
// made after that has no record to prove it.
#include <cstdint>
#include <optional>
#include <string>

#include "game/RunRecord.h"

class RunRecorder {
 public:
  // The start of the first run: seeds the simulation (with the given seed, for a replay) and opens
  // the record at the engine's next step tick. Later starts (restarts) keep the record going.
  void started(std::optional<std::uint64_t> replaySeed = std::nullopt);
  void moved(RunRecord::Move move);
  // The record up to and with the current tick, encoded; empty when none is open or it is past its bound.
  std::string encodedUpToNow() const;

  // A landing's score: the best of them is what a replay proves.
  void landed(int score) {
    if (score > m_bestLanding) m_bestLanding = score;
  }
  int bestLanding() const { return m_bestLanding; }  // -1 before the first landing

  bool recording() const { return m_open && !m_full; }
  // The current tick counted from the record's start (0 before it opens).
  std::uint32_t tickNow() const;
  const RunRecord& record() const { return m_record; }

 private:
  std::uint64_t relative(std::uint64_t gameTick) const;
  RunRecord m_record;
  std::string m_movesText;  // m_record's moves as encoded
  std::uint64_t m_startTick = 0;
  std::size_t m_bytes = 0;  // the encoded length of m_record
  int m_bestLanding = -1;
  bool m_open = false;
  bool m_full = false;
};
