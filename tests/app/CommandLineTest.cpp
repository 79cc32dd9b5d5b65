// The game binary as users and tools drive it: headless runs, scripts, events, and bad input.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "TempDir.h"

namespace fs = std::filesystem;

namespace {

using testsupport::readFile;

// exitCode stays at -1 unless the shell ends normally, so a run that never started can't pass for
// the 0 or 2 that the tests expect.
struct Result {
  int exitCode = -1;
  std::string out, err;
};

// Counts newline characters, so text after the last newline adds nothing: "a\nb" gives 1. A check
// for one line therefore also wants that line to be ended.
std::size_t lines(const std::string& text) {
  std::size_t n = 0;
  for (const char c : text) n += c == '\n';
  return n;
}

// googletest builds a new fixture object for each test, so each test gets its own scratch
// directory. Runs within one test share it, and with it the stores and output files that earlier
// runs left.
class GameBinary : public ::testing::Test {
 protected:
  // The temporary stream closes at the end of its statement, so the text is on disk before a
  // following run reads it. Parent folders must exist already: a failed open goes unreported here.
  fs::path write(const std::string& name, const std::string& text) {
    const fs::path p = dir / name;
    std::ofstream(p, std::ios::binary) << text;
    return p;
  }

  // Runs orbit-hop with these arguments (shell-quoted by the caller where needed).
  // env: more VAR='value' words before the program.
  Result run(const std::string& args, const std::string& env = "") {
    // The names are fixed, so a second run in the same test overwrites these files. Earlier
    // results stay valid because their text was read into the Result.
    const fs::path errFile = dir / "stderr.txt", outFile = dir / "stdout.txt";
    // The cd lets tests name files relative to the scratch directory. HOME and XDG_DATA_HOME point
    // there too, which keeps the user's own store out of the tests. They follow env, so they win
    // if env sets the same names.
    const std::string cmd = "cd '" + dir.string() + "' && " + env + " HOME='" + dir.string() + "' XDG_DATA_HOME='" +
                            (dir / "data").string() + "' '" ORBIT_HOP_BIN "' " + args + " >'" + outFile.string() + "' 2>'" +
                            errFile.string() + "'";
    // system() returns a wait status, not the exit code: on Linux an exit with 2 comes back as
    // 512, which WEXITSTATUS turns into 2 again.
    const int status = std::system(cmd.c_str());
    Result r;
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.err = readFile(errFile);
    r.out = readFile(outFile);
    return r;
  }

  // Must be declared before dir: members are initialised in declaration order, and dir takes its
  // path from m_temp.
  servicetest::TempDir m_temp;
  const fs::path dir = m_temp.path();
};

TEST_F(GameBinary, AScriptedStartRunsTheMenuFlowAndReportsIt) {
  // The comment line and the empty last line are part of the test: the script must load with both
  // in it.
  write("start.txt", "# the menu shows in the first tick\n10 press start\n\n");
  const Result r = run("--headless --frames 600 --seed 1 --script start.txt --events events.jsonl --prefs prefs");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string events = readFile(dir / "events.jsonl");
  // The searched text runs from brace to newline, so it fixes the whole event line, including the
  // order of its fields.
  EXPECT_NE(events.find("{\"tick\":1,\"event\":\"menu\",\"name\":\"MainMenu\",\"shown\":true}\n"), std::string::npos)
      << events;
  EXPECT_NE(events.find("{\"tick\":10,\"event\":\"menu\",\"name\":\"MainMenu\",\"shown\":false}\n"), std::string::npos);
  EXPECT_NE(events.find("{\"tick\":10,\"event\":\"run-started\"}\n"), std::string::npos);
  // The ball falls onto the first planet by itself.
  EXPECT_NE(events.find("\"event\":\"landing\",\"y\":0,\"score\":0}"), std::string::npos);
  EXPECT_NE(r.err.find("quit after 600 ticks"), std::string::npos) << r.err;
}

TEST_F(GameBinary, TheSameSeedAndScriptGiveTheSameRun) {
  // Both runs name the same store p, so the second starts with whatever the first left there, and
  // its events must still match.
  write("s.txt", "5 press start\n40 tap\n200 tap\n420 tap\n");
  for (const char* events : {"a.jsonl", "b.jsonl"})
    ASSERT_EQ(run(std::string("--headless --frames 900 --seed 99 --script s.txt --prefs p --events ") + events).exitCode, 0);
  EXPECT_EQ(readFile(dir / "a.jsonl"), readFile(dir / "b.jsonl"));
  // Two empty or missing event files could compare equal too, so this makes sure that something
  // was played.
  EXPECT_NE(readFile(dir / "a.jsonl").find("\"event\":\"tap\""), std::string::npos);
}

TEST_F(GameBinary, APressOfAHiddenControlIsLoggedAndIgnored) {
  // Nothing has pressed start by tick 3, so the main menu is still up and restart is not on offer.
  write("s.txt", "3 press restart\n");
  const Result r = run("--headless --frames 30 --script s.txt --events e.jsonl --prefs p --log game.log");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(readFile(dir / "game.log").find("press of 'restart' ignored"), std::string::npos);
  EXPECT_EQ(readFile(dir / "e.jsonl").find("restart"), std::string::npos);
}

TEST_F(GameBinary, TheQuitControlEndsTheRunEarlyAndKeepsTheStore) {
  // Compared byte for byte after the run, so quitting may neither lose the entry nor write it in
  // another form.
  const std::string stored = "orbit-hop-prefs 1\ni HIGHSCORE 12\nend 1\n";
  write("prefs", stored);
  write("s.txt", "4 press quit\n");
  const Result r = run("--headless --frames 600 --script s.txt --prefs prefs");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The press comes in tick 4 and the run ends with that same tick, long before its limit of 600.
  EXPECT_NE(r.err.find("quit after 4 ticks"), std::string::npos) << r.err;
  EXPECT_EQ(readFile(dir / "prefs"), stored);
}

TEST_F(GameBinary, PlayFlushesTheStoreWhenTheFrameLimitIsReached) {
  // Nothing creates the folder "store" beforehand, so the game has to make it when it writes the
  // file.
  const Result r = run("--headless --frames 3000 --seed 3 --autoplay --prefs store/prefs --events e.jsonl");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string events = readFile(dir / "e.jsonl");
  // Asserted first because the store check rests on it: without a landing there would be no best
  // to write.
  ASSERT_NE(events.find("\"event\":\"landing\""), std::string::npos);
  ASSERT_TRUE(fs::exists(dir / "store/prefs")) << "a landing above 0 stores a best, flushed at the end";
  EXPECT_NE(readFile(dir / "store/prefs").find("i HIGHSCORE "), std::string::npos);
}

TEST_F(GameBinary, WithoutPrefsTheStoreLivesInTheUsersDataDirectory) {
  // Same seed and length as the test above, so the player again has a best to store. run() sets
  // XDG_DATA_HOME to "data", hence the path below.
  const Result r = run("--headless --frames 3000 --seed 3 --autoplay");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(fs::exists(dir / "data/orbit-hop/prefs"));
}

TEST_F(GameBinary, BadInputGetsOneErrorLineAndExitCode2) {
  write("good.txt", "5 press start\n");
  write("bad-verb.txt", "5 press start\n7 jump\n");
  write("bad-tick.txt", "soon tap\n");
  write("bad-control.txt", "5 press launch\n");
  write("extra.txt", "5 tap twice\n");
  write("bad.toml", "AppID = \n");
  write("timeout-text.toml", "http_total_timeout_ms = \"soon\"\n");
  write("timeout-zero.toml", "http_connect_timeout_ms = 0\n");
  write("rate-high.toml", "[ads]\nfill_rate = 1.5\n");
  write("video-short.toml", "[ads]\nvideo_seconds = 0\n");
  write("delay-float.toml", "[ads]\nfill_delay_ms = 2.5\n");
  write("reply-negative.toml", "http_max_reply_bytes = -1\n");
  const struct {
    const char* args;
    const char* mentions;
  } cases[] = {
      {"--bogus", "--bogus"},
      {"--frames", "--frames"},
      {"--frames abc", "abc"},
      {"--frames 0", "--frames"},
      {"--frames=-5", "-5"},
      {"--seed 12x", "12x"},
      {"--headless=yes", "--headless"},
      {"--script missing.txt", "missing.txt"},
      {"--config missing.toml", "missing.toml"},
      {"--config bad.toml", "bad.toml"},
      {"--config timeout-text.toml", "http_total_timeout_ms"},
      {"--config timeout-zero.toml", "http_connect_timeout_ms"},
      {"--config rate-high.toml", "ads.fill_rate"},
      {"--config video-short.toml", "ads.video_seconds"},
      {"--config delay-float.toml", "ads.fill_delay_ms"},
      {"--config reply-negative.toml", "http_max_reply_bytes"},
      {"--script bad-verb.txt", "bad-verb.txt:2"},
      {"--script bad-tick.txt", "bad-tick.txt:1"},
      {"--script bad-control.txt", "launch"},
      {"--script extra.txt", "extra.txt:1"},
      {"--events no/such/dir/e.jsonl", "e.jsonl"},
      {"--log no/such/dir/game.log", "game.log"},
      {"--screenshot 12", "--screenshot"},
      {"--screenshot 0:a.png", "--screenshot"},
      {"--device-id ''", "--device-id"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    // The case's words come last, so a bare --frames really has no value after it. The limit of 5
    // frames keeps a wrongly accepted case short.
    const Result r = run(std::string("--headless --frames 5 --prefs p ") + c.args);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(lines(r.err), 1u) << r.err;
    // rfind with position 0 can only match at the start, so this is a prefix test.
    EXPECT_EQ(r.err.rfind("orbit-hop: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(c.mentions), std::string::npos) << r.err;
  }
  // Every case names the same store p, so one look after the loop covers them all.
  EXPECT_FALSE(fs::exists(dir / "p")) << "nothing ran";
}

TEST_F(GameBinary, UnknownConfigurationKeysAreWarnedAboutByNameAndTheGameRuns) {
  write("typo.toml", "UrlMcn = \"https://127.0.0.1:1/mcm/api\"\nAppID = \"A\"\nhttp_max_reply_bytes = 4096\n[ads]\nfil_rate = 0\nfill_rate = 0\n"
                     "[extra]\nx = 1\n");
  const Result r = run("--headless --frames 5 --prefs p --config typo.toml");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The quotes belong to the searched text, so the warning must give the full key, table included.
  for (const char* key : {"'UrlMcn'", "'ads.fil_rate'", "'extra.x'"}) EXPECT_NE(r.err.find(key), std::string::npos) << key;
  // Valid keys stand beside the misspelt ones, at the top level and in [ads], to show that a
  // warning singles out the wrong key and not its whole table.
  for (const char* key : {"'AppID'", "'ads.fill_rate'", "'http_max_reply_bytes'"})
    EXPECT_EQ(r.err.find(key), std::string::npos) << key;
}

TEST_F(GameBinary, WithoutConfigTheSettingsComeFromThePlayersConfigFolder) {
  const fs::path config = dir / "config";
  // write() creates no folders, so this one has to exist first.
  fs::create_directories(config / "orbit-hop");
  write("config/orbit-hop/game.toml", "mistyped_key = 1\n");
  const std::string where = "XDG_CONFIG_HOME='" + config.string() + "'";
  const Result r = run("--headless --frames 2 --prefs prefs", where);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.err.find("settings from " + (config / "orbit-hop" / "game.toml").string()), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("unknown key 'mistyped_key'"), std::string::npos) << r.err;
  // --config still wins, and a bad value there stops the game as before.
  write("other.toml", "http_total_timeout_ms = 0\n");
  // XDG_CONFIG_HOME is still set, so the player's file could still be found; the missing "settings
  // from" line shows that it was not used.
  const Result named = run("--headless --frames 2 --prefs prefs --config other.toml", where);
  EXPECT_EQ(named.exitCode, 2);
  EXPECT_EQ(named.err.find("settings from"), std::string::npos) << named.err;
  EXPECT_NE(named.err.find("http_total_timeout_ms"), std::string::npos) << named.err;
}

TEST_F(GameBinary, HelpListsTheOptions) {
  // Help goes to standard output with exit code 0, unlike the errors above, which go to stderr
  // with 2.
  const Result r = run("--help");
  EXPECT_EQ(r.exitCode, 0);
  for (const char* option : {"--config", "--prefs", "--device-id", "--headless", "--frames", "--realtime", "--seed",
                             "--script", "--events", "--log", "--autoplay", "--screenshot"})
    EXPECT_NE(r.out.find(option), std::string::npos) << option;
}

}  // namespace
