// Where the game looks for its settings without --config, and that it reads them from there.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "TempDir.h"
#include "app/ConfigLocation.h"

namespace fs = std::filesystem;

namespace {

class ConfigLocationTest : public ::testing::Test {
 protected:
  std::string put(const std::string& relative) {
    const fs::path p = m_dir / relative;
    fs::create_directories(p.parent_path());
    std::ofstream(p) << "AppID = \"x\"\n";
    return p.string();
  }
  servicetest::TempDir m_temp;
  const fs::path m_dir = m_temp.path();
};

TEST_F(ConfigLocationTest, ThePlayersFileComesFirstThenTheMachines) {
  const std::string xdg = (m_dir / "xdg").string();
  const std::string home = (m_dir / "home").string();
  const std::string etc = (m_dir / "etc").string();
  EXPECT_EQ(app::findGameConfig(xdg.c_str(), home.c_str(), etc), std::nullopt);

  const std::string machine = put("etc/game.toml");
  EXPECT_EQ(app::findGameConfig(xdg.c_str(), home.c_str(), etc), machine);
  EXPECT_EQ(app::findGameConfig(nullptr, nullptr, etc), machine);

  // Without XDG_CONFIG_HOME, or with a relative one (which the XDG rules ignore): ~/.config.
  const std::string inHome = put("home/.config/orbit-hop/game.toml");
  EXPECT_EQ(app::findGameConfig(nullptr, home.c_str(), etc), inHome);
  EXPECT_EQ(app::findGameConfig("relative/dir", home.c_str(), etc), inHome);
  EXPECT_EQ(app::findGameConfig(xdg.c_str(), home.c_str(), etc), machine);  // XDG_CONFIG_HOME set: not ~/.config

  const std::string players = put("xdg/orbit-hop/game.toml");
  EXPECT_EQ(app::findGameConfig(xdg.c_str(), home.c_str(), etc), players);

  // A folder of that name is not a settings file.
  fs::remove(players);
  fs::create_directories(players);
  EXPECT_EQ(app::findGameConfig(xdg.c_str(), home.c_str(), etc), machine);
}

}  // namespace
