#pragma once
// Plays a run record again, headless, in the game's own scene and code: the first start in game tick 0
// of the record, each move in the input step of its tick (a release as a tap queued for that tick),
// up to its last tick. The same seed and moves give the same events, so the height it reaches is the
// height the record proves.
#include <cstdint>
#include <optional>
#include <string>

#include "game/RunRecord.h"

namespace app {

struct ReplayResult {
  int height = -1;  // the best landing's score; -1 when the runs never landed
  std::uint32_t ticks = 0;
};

// Replays the record in an engine of its own. With eventsFile the events go there (as --events).
// Needs no configuration, service or file: nothing is sent, nothing stored.
ReplayResult replayRecord(const RunRecord& record, const std::optional<std::string>& eventsFile = std::nullopt);

}  // namespace app
