#pragma once
// One headless session of the real game binary that writes its run record: offline, with no house
// ad (its hold would stand between the loop's ticks, which the events count, and the game's), its
// files in a test's temporary folder.
#include <cstdint>
#include <string>

#include "TempDir.h"

namespace testsupport {

struct RecordedSession {
  std::string name{};  // the session's files in the folder: NAME.script, NAME.events, NAME.record, ...
  std::string script = "2 press start\n";
  bool autoplay = false;
  int frames = 0;
  std::uint64_t seed = 0;
  std::string deviceId{};  // none given to the game when empty
};

struct RecordedPlay {
  std::string events;    // the events file as the game wrote it
  std::string record;    // the run record, without the line end after it
  int bestLanding = -1;  // the best score of the landings in the events; -1 with none
};

// Plays the session to its end (a failure of the case, which goes on, when the game exits other
// than with 0; its log is shown).
RecordedPlay playRecorded(const servicetest::TempDir& dir, const RecordedSession& session);

}  // namespace testsupport
