// A session played by the real game (headless, scripted or by the built-in player) writes its run
// record; the replay of that record in the game's own code gives the same run events, byte for byte.
// And the record's text form: what it keeps, and what it refuses when it comes back from outside.
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "RecordedPlay.h"
#include "TempDir.h"
#include "app/tools/Replay.h"
#include "game/RunRecord.h"
#include "platform/Random.h"
#include "platform/core/Config.h"
#include "platform/storage/Prefs.h"

namespace {

using testsupport::readFile;
using servicetest::TempDir;

// The events a run's seed and moves decide. The diamond count shown is left out of nothing: both
// sides start with the stored count the test gives them (0 for the replay's empty store), so a
// session that collects diamonds is compared only where that count agrees (no stored diamonds).
std::string runEvents(const std::string& events) {
  static const std::vector<std::string> kinds = {"run-started", "tap",     "landing", "loss",
                                                 "continue",    "restart", "diamond-collected"};
  std::istringstream in(events);
  std::string out, line;
  while (std::getline(in, line)) {
    for (const std::string& kind : kinds) {
      if (line.find("\"event\":\"" + kind + "\"") != std::string::npos) {
        out += line + "\n";
        break;
      }
    }
  }
  return out;
}

TEST(Replay, ASessionReplaysToTheSameRunEventsByteForByte) {
  const TempDir dir;
  struct Case {
    const char* name;
    std::string script;
    bool autoplay;
    int frames;
  };
  // Scripted taps lose runs; the lost run is restarted and played on, and a long run by the built-in
  // player climbs far.
  std::string taps = "2 press start\n";
  for (int t = 40; t < 2400; t += 37) taps += std::to_string(t) + " tap\n";
  taps += "700 press restart\n1500 press restart\n";
  const std::vector<Case> cases = {
      {"climber", "2 press start\n", true, 8000},
      {"tapper", taps, false, 2400},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const testsupport::RecordedPlay s =
        testsupport::playRecorded(dir, {.name = k.name, .script = k.script, .autoplay = k.autoplay, .frames = k.frames,
                                        .seed = 11, .deviceId = k.name});
    ASSERT_FALSE(s.record.empty());
    const RunRecord record = RunRecord::decode(s.record);
    const std::string replayed = dir.file(std::string(k.name) + ".replayed");
    const app::ReplayResult result = app::replayRecord(record, replayed);
    const std::string original = runEvents(s.events);
    EXPECT_NE(original.find("\"event\":\"landing\""), std::string::npos);
    EXPECT_EQ(runEvents(readFile(replayed)), original);
    EXPECT_EQ(result.height, s.bestLanding);
  }
}

TEST(Replay, AContinuePaidWithADiamondIsReplayedAtItsTick) {
  const TempDir dir;
  {
    platform::Prefs prefs(dir.file("payer.prefs"));
    prefs.setInt("DIAMOND", 2);
    ASSERT_TRUE(prefs.flush());
  }
  std::string script = "2 press start\n";
  for (int t = 50; t < 1500; t += 45) script += std::to_string(t) + " tap\n";
  script += "400 press continue\n430 press diamond-yes\n900 press continue\n930 press diamond-yes\n";
  const testsupport::RecordedPlay s = testsupport::playRecorded(
      dir, {.name = "payer", .script = script, .autoplay = false, .frames = 1600, .seed = 11, .deviceId = "payer"});
  ASSERT_NE(s.record.find('d'), std::string::npos) << "the script paid no continue: " << s.record;
  const std::string replayed = dir.file("payer.replayed");
  app::replayRecord(RunRecord::decode(s.record), replayed);
  // The diamond count shown depends on the store, not the run: compared without it.
  const auto withoutCounts = [](std::string text) {
    std::string out, line;
    std::istringstream in(text);
    while (std::getline(in, line))
      if (line.find("diamond-collected") == std::string::npos) out += line + "\n";
    return out;
  };
  const std::string original = withoutCounts(runEvents(s.events));
  EXPECT_NE(original.find("\"how\":\"diamond\""), std::string::npos);
  EXPECT_EQ(withoutCounts(runEvents(readFile(replayed))), original);
}

TEST(Replay, AReplayInsideTheGameLeavesItsStoreConfigurationAndDrawsAsTheyWere) {
  const TempDir dir;
  platform::Prefs prefs(dir.file("player.prefs"));
  prefs.setInt("HIGHSCORE", 42);
  platform::Prefs::setCurrent(&prefs);
  platform::Config::setCurrent(platform::Config::fromText("[ads]\nfill_rate = 0.5\n", "ORBIT_HOP_TEST_UNSET_"));
  platform::Random::seed(3);
  const std::uint64_t nextDraw = platform::Random::next();
  platform::Random::seed(3);

  RunRecord record;
  record.seed = 9;
  record.lastTick = 300;
  record.steps = {{60, RunRecord::Move::Release}, {140, RunRecord::Move::Release}};
  app::replayRecord(record);

  EXPECT_EQ(&platform::Prefs::current(), &prefs);
  EXPECT_EQ(platform::Prefs::current().getInt("HIGHSCORE", 0), 42);
  EXPECT_EQ(platform::Config::current().number("ads.fill_rate", -1), 0.5);
  EXPECT_EQ(platform::Random::next(), nextDraw) << "the replay's draws were its own";
  platform::Prefs::setCurrent(nullptr);
  platform::Config::setCurrent(platform::Config::empty("ORBIT_HOP_TEST_UNSET_"));
}

// The verifier and --replay set no store: a replay must not open the player's default file on its way
// (a file it could read, or set aside as damaged, or a pipe planted there that it would wait on).
TEST(Replay, AReplayWithNoStoreSetOpensNone) {
  platform::Prefs::setCurrent(nullptr);
  RunRecord record;
  record.seed = 9;
  record.lastTick = 120;
  record.steps = {{60, RunRecord::Move::Release}};
  app::replayRecord(record);
  EXPECT_EQ(platform::Prefs::swapCurrent(nullptr), nullptr);
}

TEST(RunRecord, EncodesAndDecodesTheSameRecord) {
  RunRecord r;
  r.seed = 0xfedcba9876543210ULL;
  r.lastTick = 5000;
  r.steps = {{0, RunRecord::Move::Release}, {40, RunRecord::Move::Release}, {300, RunRecord::Move::ContinueDiamond},
             {300, RunRecord::Move::Release}, {900, RunRecord::Move::ContinueVideo}, {4000, RunRecord::Move::Restart}};
  const std::string text = r.encode();
  EXPECT_EQ(text, "OHR1:fedcba9876543210:5000:t0t40d300t300v900r4000");
  EXPECT_EQ(RunRecord::decode(text), r);
}

TEST(RunRecord, RefusesWhatIsNotAWellFormedRecord) {
  const std::string seed = "00000000000004d2";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"empty", ""},
      {"another version", "OHR2:" + seed + ":95:t40"},
      {"garbage", "\x01\xff not a record"},
      {"seed cut short", "OHR1:04d2:95:t40"},
      {"seed not hex", "OHR1:00000000000004g2:95:t40"},
      {"no last tick", "OHR1:" + seed + "::t40"},
      {"truncated after the seed", "OHR1:" + seed},
      {"truncated in a move", "OHR1:" + seed + ":95:t40t"},
      {"moves out of order", "OHR1:" + seed + ":95:t40t39"},
      {"a move after the last tick", "OHR1:" + seed + ":95:t40t96"},
      {"an unknown move", "OHR1:" + seed + ":95:t40x50"},
      {"a negative tick", "OHR1:" + seed + ":95:t-4"},
      {"past two hours", "OHR1:" + seed + ":" + std::to_string(RunRecord::kMaxTicks + 1) + ":"},
      {"a tick too big for any count", "OHR1:" + seed + ":95:t99999999999999999999999"},
      {"oversized", "OHR1:" + seed + ":400000:" + std::string(RunRecord::kMaxBytes, 't')},
  };
  for (const auto& [what, text] : cases) {
    SCOPED_TRACE(what);
    EXPECT_THROW(RunRecord::decode(text), RunRecordError);
  }
  EXPECT_NO_THROW(RunRecord::decode("OHR1:" + seed + ":" + std::to_string(RunRecord::kMaxTicks) + ":"));
}

TEST(RunRecord, ReadsAFileUpToItsLineEndsAndNoFurtherThanTheLongestText) {
  const std::string seed = "00000000000004d2";
  // A record of exactly the longest length.
  std::string longest = "OHR1:" + seed + ":" + std::to_string(RunRecord::kMaxTicks) + ":";
  for (int tick = 10000; tick < 20234; ++tick) longest += "t" + std::to_string(tick);
  longest += "t100000";
  ASSERT_EQ(longest.size(), RunRecord::kMaxBytes);
  const std::string shortest = "OHR1:" + seed + ":95:t40t80";
  const auto read = [](const std::string& bytes) {
    std::istringstream in(bytes);
    return RunRecord::read(in);
  };
  for (const char* ending : {"", "\n", "\r\n", "\n\n"}) {
    SCOPED_TRACE(testing::PrintToString(ending));
    EXPECT_EQ(read(shortest + ending), RunRecord::decode(shortest));
    EXPECT_EQ(read(longest + ending), RunRecord::decode(longest));
  }
  try {
    read(longest + "t100001\n");
    ADD_FAILURE() << "a text one move longer than the longest was read";
  } catch (const RunRecordError& e) {
    EXPECT_NE(std::string(e.what()).find("longer than"), std::string::npos) << e.what();
  }
  EXPECT_THROW(read(""), RunRecordError);
}

}  // namespace
