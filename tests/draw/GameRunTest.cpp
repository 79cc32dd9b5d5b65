// The real game binary: in a real window under Xvfb, and on a machine with no display, no audio
// device and no font, where it must say so once each and play on.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "ChildProcess.h"
#include "TempDir.h"
#include "VirtualDisplay.h"
#include "platform/sdl/Window.h"

namespace {

namespace fs = std::filesystem;

class GameRun : public ::testing::Test {
 protected:
  void SetUp() override { std::ofstream(dir / "script.txt") << "20 press start\n40 tap\n100 tap\n160 tap\n220 tap\n"; }

  // Runs the game with these arguments behind an environment prefix; the exit code.
  int run(const std::string& env, const std::string& args) {
    // A hang ends as a failed run (exit code 124) instead of holding the test.
    const std::string cmd = env + " timeout -k 10 300 '" + std::string(ORBIT_HOP_BIN) + "' --prefs '" + (dir / "prefs").string() + "' --seed 7 --script '" +
                            (dir / "script.txt").string() + "' " + args + " > '" + (dir / "out.txt").string() + "' 2> '" +
                            (dir / "log.txt").string() + "'";
    const int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string log() const { return testsupport::readFile((dir / "log.txt").string()); }
  // A frame of the game: many colours, no one colour covering nearly all of it.
  static void expectAPicture(const fs::path& png, int width, int height) {
    const auto p = platform::loadPng(png.string());
    ASSERT_TRUE(p.has_value()) << png;
    EXPECT_EQ(p->width, width);
    EXPECT_EQ(p->height, height);
    std::set<std::uint32_t> colours;
    std::size_t darkest = 0;
    for (const std::uint32_t px : p->argb) {
      colours.insert(px & 0xffffff);
      darkest += (px & 0xffffff) == 0;
    }
    EXPECT_GT(colours.size(), 200u);
    EXPECT_LT(darkest, p->argb.size() / 2);
  }

  servicetest::TempDir temp;
  const fs::path dir = temp.path();
};

TEST_F(GameRun, PlaysInARealWindowUnderXvfb) {
  ASSERT_EQ(std::system("command -v Xvfb > /dev/null"), 0) << "xvfb is installed by scripts/bootstrap";
  const testsupport::VirtualDisplay display("800x1000x24", (dir / "xvfb.log").string());
  // SDL's X11 backend loads dbus and input-method libraries that leak and are unloaded at quit,
  // where no suppression can name them; leaks of our own are checked by the run below.
  const int code = run("ASAN_OPTIONS=\"${ASAN_OPTIONS:-}:detect_leaks=0\" DISPLAY=" + display.name(),
                       "--mute --frames 300 --screenshot 150:'" + (dir / "flight.png").string() + "' --screenshot 290:'" +
                           (dir / "late.png").string() + "'");
  const std::string text = log();
  ASSERT_EQ(code, 0) << text;
  EXPECT_EQ(testsupport::countOf(text, "window: 540x960 pixels"), 1u) << text;
  EXPECT_EQ(testsupport::countOf(text, "quit after 300 ticks"), 1u) << text;
  expectAPicture(dir / "flight.png", 540, 960);
  expectAPicture(dir / "late.png", 540, 960);
}

TEST_F(GameRun, WithNoDisplayNoAudioAndNoFontItSaysSoOnceEachAndPlaysOn) {
  // fontconfig with an empty configuration knows no font; SDL told to use an audio driver that
  // does not exist finds no device, as on a build machine.
  std::ofstream(dir / "fonts.conf") << "<?xml version=\"1.0\"?>\n<fontconfig></fontconfig>\n";
  const std::string env = "env -u DISPLAY -u WAYLAND_DISPLAY SDL_AUDIODRIVER=no-such-driver FONTCONFIG_FILE='" +
                          (dir / "fonts.conf").string() + "'";
  const int code = run(env, "--frames 120 --screenshot 100:'" + (dir / "shot.png").string() + "'");
  const std::string text = log();
  ASSERT_EQ(code, 0) << text;
  EXPECT_EQ(testsupport::countOf(text, "window: no display"), 1u) << text;
  EXPECT_EQ(testsupport::countOf(text, "sound: no audio device"), 1u) << text;
  EXPECT_EQ(testsupport::countOf(text, "text: fontconfig finds no font"), 1u) << text;
  EXPECT_EQ(testsupport::countOf(text, "quit after 120 ticks"), 1u) << text;
  expectAPicture(dir / "shot.png", 540, 960);
}

}  // namespace
