// The real game binary, headless: the built-in player climbs every seed, and replays repeat.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "TempDir.h"

namespace {

using servicetest::TempDir;
using testsupport::readFile;

// A run of the game with its output discarded.
std::unique_ptr<testsupport::ChildProcess> launch(const std::vector<std::string>& args) {
  return std::make_unique<testsupport::ChildProcess>(args, testsupport::Environment{}, testsupport::Output{});
}

// Fifty climbs share the machine's cores: the guard that turns a hang into a failure is wide.
constexpr std::chrono::minutes kRunsGuard{8};

// A fresh install for each run: its own preference file and a fixed device.
std::vector<std::string> gameArgs(const TempDir& dir, const std::string& run, unsigned seed, int frames) {
  return {ORBIT_HOP_BIN, "--headless", "--seed", std::to_string(seed), "--frames", std::to_string(frames),
          "--events", dir.file(run + ".events"), "--prefs", dir.file(run + ".prefs"),
          "--device-id", "proof-of-play"};
}

struct Climb {
  int landings = 0;  // before the first loss
  bool lost = false;
};

Climb readClimb(const std::string& events) {
  Climb c;
  std::istringstream lines(events);
  for (std::string line; std::getline(lines, line);) {
    if (line.find("\"event\":\"loss\"") != std::string::npos) {
      c.lost = true;
      break;
    }
    if (line.find("\"event\":\"landing\"") != std::string::npos) ++c.landings;
  }
  return c;
}

}  // namespace

TEST(ProofOfPlay, TheBuiltInPlayerClimbsThreeHundredPlanetsOnFiftySeeds) {
  const TempDir dir;
  constexpr unsigned kSeeds = 50;
  // About 31 ticks a landing: 11000 ticks leave room for slow climbs past 300, and 1000 more for the
  // house video at launch, which holds the game for its length when it fills.
  constexpr int kFrames = 12000;
  std::vector<std::unique_ptr<testsupport::ChildProcess>> runs;
  for (unsigned seed = 1; seed <= kSeeds; ++seed) {
    auto args = gameArgs(dir, "seed" + std::to_string(seed), seed, kFrames);
    args.push_back("--autoplay");
    runs.push_back(launch(args));
  }
  for (unsigned seed = 1; seed <= kSeeds; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    ASSERT_EQ(runs[seed - 1]->wait(kRunsGuard), 0);
    const Climb climb = readClimb(readFile(dir.file("seed" + std::to_string(seed) + ".events")));
    EXPECT_FALSE(climb.lost);
    EXPECT_GE(climb.landings, 300);
  }
}

TEST(ProofOfPlay, SameSeedAndScriptGiveByteIdenticalEvents) {
  const TempDir dir;
  {
    std::ofstream script(dir.file("script.txt"));
    script << "2 press start\n100 tap\n160 tap\n230 tap\n400 press restart\n430 tap\n"
              "600 press continue\n640 press ad-no\n700 press restart\n760 tap\n";
    // No house video: it would cover the scripted taps and presses for its whole length.
    std::ofstream(dir.file("game.toml")) << "[ads]\nfill_rate = 0\n";
  }
  struct Run {
    std::string name;
    bool autoplay;
  } const runs[] = {{"scriptA", false}, {"scriptB", false}, {"autoA", true}, {"autoB", true}};
  std::vector<std::unique_ptr<testsupport::ChildProcess>> pids;
  for (const Run& r : runs) {
    auto args = gameArgs(dir, r.name, 99, 2500);
    args.push_back("--script");
    args.push_back(dir.file("script.txt"));
    args.push_back("--config");
    args.push_back(dir.file("game.toml"));
    if (r.autoplay) args.push_back("--autoplay");
    pids.push_back(launch(args));
  }
  for (const auto& run : pids) ASSERT_EQ(run->wait(kRunsGuard), 0);
  const std::string scriptA = readFile(dir.file("scriptA.events")), autoA = readFile(dir.file("autoA.events"));
  EXPECT_NE(scriptA.find("\"event\":\"tap\""), std::string::npos);
  EXPECT_NE(scriptA.find("\"event\":\"restart\""), std::string::npos);
  EXPECT_NE(autoA.find("\"event\":\"landing\""), std::string::npos);
  EXPECT_EQ(scriptA, readFile(dir.file("scriptB.events")));
  EXPECT_EQ(autoA, readFile(dir.file("autoB.events")));
}
