#pragma once
// Plays a run record again, headless, in the game's own scene and code: the first start in game tick 0
// of the record, each move in the input step of its tick (a release as a tap queued for that tick),
// up to its last tick. The same seed and moves give the same events, so the height it reaches is the
// height the record proves.
#include <cstdint>
#include <optional>
#include <string>

#include "game/RunRecord.h"

namespace platform {
class Engine;
}

namespace app {

// Plays a record's moves into an engine whose game scene was built with the record's seed
// (GameManager::replaySeed) and has run its first tick: from the next tick on, the record's tick k is the
// engine's game tick k + 2. Removes its hooks when it goes.
class ReplayDriver {
 public:
  ReplayDriver(platform::Engine& engine, const RunRecord& record);
  ~ReplayDriver();
  ReplayDriver(const ReplayDriver&) = delete;
  ReplayDriver& operator=(const ReplayDriver&) = delete;
  // Every tick of the record has run.
  bool done() const;
  // The best landing's score so far; -1 before the first.
  int height() const;

 private:
  platform::Engine& m_engine;
  const RunRecord m_record;
  std::size_t m_nextTap = 0, m_nextMove = 0;
  int m_inputStep = 0, m_afterDraw = 0;
};

struct ReplayResult {
  int height = -1;  // the best landing's score; -1 when the runs never landed
  std::uint32_t ticks = 0;
};

// Replays the record in a world of its own (a GuestWorld): the configuration, store, random draws and
// managers current before are current again after, as they were. With eventsFile the events go there
// (as --events). Needs no configuration, service or file: nothing is sent, nothing stored.
ReplayResult replayRecord(const RunRecord& record, const std::optional<std::string>& eventsFile = std::nullopt);

}  // namespace app
