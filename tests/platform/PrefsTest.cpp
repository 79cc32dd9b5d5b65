#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "ChildProcess.h"
#include "TempDir.h"
#include "platform/storage/Prefs.h"
#include "platform/storage/PrefsWriter.h"

using namespace platform;
namespace fs = std::filesystem;

using servicetest::TempDir;
using testsupport::readFile;

TEST(Prefs, ValuesSurviveAFlushAndReload) {
  TempDir dir;
  const std::string file = (dir.path() / "sub" / "prefs").string();
  {
    Prefs p(file);
    p.setString("NAME", "司徒 a%b\nc");
    p.setInt("HIGHSCORE", 151);
    p.setInt("DIAMOND", -3);
    ASSERT_TRUE(p.flush());
  }
  Prefs q(file);
  EXPECT_EQ(q.getString("NAME"), "司徒 a%b\nc");
  EXPECT_EQ(q.getInt("HIGHSCORE"), 151);
  EXPECT_EQ(q.getInt("DIAMOND", 0), -3);
  EXPECT_EQ(q.getString("USERID", "none"), "none");
  EXPECT_EQ(q.getInt("NAME", 7), 7);  // a string is not an int

  // A removed key is gone after the next write, and only that key.
  q.remove("HIGHSCORE");
  q.remove("NEVER-SET");
  EXPECT_FALSE(q.has("HIGHSCORE"));
  ASSERT_TRUE(q.flush());
  const Prefs r(file);
  EXPECT_FALSE(r.has("HIGHSCORE"));
  EXPECT_EQ(r.getInt("HIGHSCORE", -1), -1);
  EXPECT_EQ(r.getInt("DIAMOND", 0), -3);
}

TEST(Prefs, DamagedFileIsKeptAsideAndDefaultsUsed) {
  const std::string good = Prefs::serialise({{"HIGHSCORE", 5}, {"NAME", std::string("x")}});
  for (const std::string& damage : {std::string("garbage"), good.substr(0, good.size() - 4),
                                    good.substr(0, good.find("end")), std::string()}) {
    TempDir dir;
    const fs::path file = dir.path() / "prefs";
    std::ofstream(file, std::ios::binary) << damage;
    Prefs p(file.string());
    if (damage.empty()) {
      // An empty file is damaged too: a complete file always has its header and end line.
      EXPECT_FALSE(p.has("HIGHSCORE"));
    }
    EXPECT_EQ(p.getInt("HIGHSCORE", 0), 0) << damage;
    int kept = 0;
    for (const auto& e : fs::directory_iterator(dir.path()))
      if (e.path().filename().string().rfind("prefs.damaged-", 0) == 0) {
        ++kept;
        EXPECT_EQ(readFile(e.path()), damage);
      }
    EXPECT_EQ(kept, 1) << damage;
  }
}

TEST(Prefs, KilledWriterLeavesTheOldOrTheNewFileNeverATornOne) {
  TempDir dir;
  const std::string file = (dir.path() / "prefs").string();
  {
    Prefs p(file);
    p.setInt("HIGHSCORE", 1);
    ASSERT_TRUE(p.flush());
  }
  // A child rewrites the file in a loop with large values; it is killed at varying moments.
  for (int round = 0; round < 20; ++round) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      Prefs p(file);
      for (int i = 2;; ++i) {
        p.setInt("HIGHSCORE", i);
        p.setString("NAME", std::string(200000, static_cast<char>('a' + i % 26)));
        p.flush();
      }
    }
    ::usleep(static_cast<useconds_t>(2000 + round * 1500));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    std::map<std::string, Prefs::Value> values;
    ASSERT_TRUE(Prefs::parse(readFile(file), values)) << "round " << round;
    ASSERT_EQ(values.count("HIGHSCORE"), 1u);
  }
}

TEST(Prefs, TheWriterThreadStoresTheLatestOfABurst) {
  TempDir dir;
  const std::string file = (dir.path() / "prefs").string();
  {
    Prefs p(file);
    for (int i = 1; i <= 50; ++i) {
      p.setInt("DIAMOND", i);
      p.flushSoon();
    }
    ASSERT_TRUE(p.waitForWrites(std::chrono::seconds(30)));
    EXPECT_EQ(Prefs(file).getInt("DIAMOND"), 50);
    // Handed over and not waited for: the orderly end of the store still writes it.
    p.setInt("DIAMOND", 51);
    p.flushSoon();
  }
  EXPECT_EQ(Prefs(file).getInt("DIAMOND"), 51);
}

TEST(Prefs, AFlushAfterFlushSoonIsOnDiskWhenItReturnsAndStaysNewest) {
  TempDir dir;
  const std::string file = (dir.path() / "prefs").string();
  Prefs p(file);
  p.setInt("DIAMOND", 1);
  p.flushSoon();
  p.setInt("DIAMOND", 2);
  ASSERT_TRUE(p.flush());
  EXPECT_EQ(Prefs(file).getInt("DIAMOND"), 2);
  ASSERT_TRUE(p.waitForWrites(std::chrono::seconds(30)));
  EXPECT_EQ(Prefs(file).getInt("DIAMOND"), 2) << "the state queued before the flush must not overwrite it";
}

TEST(Prefs, AFailedBackgroundWriteIsReportedAndTriedAgainByFlush) {
  TempDir dir;
  const fs::path blocker = dir.path() / "sub";
  std::ofstream(blocker) << "a file where the folder should be";
  const std::string file = (blocker / "prefs").string();
  Prefs p(file);
  p.setInt("DIAMOND", 7);
  p.flushSoon();
  EXPECT_FALSE(p.waitForWrites(std::chrono::seconds(30)));
  fs::remove(blocker);
  ASSERT_TRUE(p.flush());
  EXPECT_EQ(Prefs(file).getInt("DIAMOND"), 7);
  EXPECT_TRUE(p.waitForWrites(std::chrono::seconds(30)));
}

namespace {
// Reads the file until it holds that diamond count, for at most 30 s; nothing here nudges the writer.
bool diskReaches(const std::string& file, int diamonds) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < until) {
    if (fs::exists(file) && Prefs(file).getInt("DIAMOND") == diamonds) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}
}  // namespace

TEST(Prefs, TheWriterFindsEachStateHandedOverByItselfAlsoAfterDozingOff) {
  // Nobody waits for these writes: the writer finds each new state on its own, while changes
  // come (it looks every little while) and after a quiet spell (the change wakes it).
  TempDir dir;
  const std::string file = (dir.path() / "prefs").string();
  Prefs p(file);
  p.setInt("DIAMOND", 1);
  p.flushSoon();
  EXPECT_TRUE(diskReaches(file, 1));
  p.setInt("DIAMOND", 2);
  p.flushSoon();
  EXPECT_TRUE(diskReaches(file, 2));
  std::this_thread::sleep_for(platform::PrefsWriter::kDozeAfter + std::chrono::milliseconds(500));
  p.setInt("DIAMOND", 3);
  p.flushSoon();
  EXPECT_TRUE(diskReaches(file, 3));
}
