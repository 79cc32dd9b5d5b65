// orbit-hop-verify: replays one run record, read from standard input, with the game's own simulation and
// no window, and prints what it proves as one JSON line: {"height":N,"ticks":T}. The cloud service runs
// it as a child process under limits of CPU time and memory, so a hostile record costs at most a
// killed child. Exit codes: 0 replayed, 3 not a valid record (the reason on standard error), 1 failure.
//
// "--events FILE" also writes the replay's events there, one JSON object a line, as the game's
// --events does: the tests compare replays of one record across builds (native, and the browser's
// code under node) by them.
#include <cstdio>
#include <exception>
#include <iostream>
#include <optional>
#include <string>

#include "app/tools/Replay.h"
#include "game/RunRecord.h"
#include "platform/core/Log.h"

int main(int argc, char** argv) {
  try {
    platform::Log::setQuiet(true);
    std::optional<std::string> eventsFile;
    if (argc == 3 && std::string(argv[1]) == "--events") {
      eventsFile = argv[2];
    } else if (argc != 1) {
      std::fprintf(stderr, "usage: orbit-hop-verify [--events FILE] < RECORD\n");
      return 1;
    }
    const RunRecord record = RunRecord::read(std::cin);
    const app::ReplayResult result = app::replayRecord(record, eventsFile);
    std::printf("{\"height\":%d,\"ticks\":%u}\n", result.height, result.ticks);
    return 0;
  } catch (const RunRecordError& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 3;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "orbit-hop-verify: %s\n", e.what());
    return 1;
  }
}
