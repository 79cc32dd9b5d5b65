#pragma once
// Timed actions for a run (--script FILE), one a line: "TICK tap", "TICK press CONTROL",
// "TICK key main|back|mute" (Space or Enter, Escape, M), "TICK leaderboard-watch N" (the Watch control of
// the leaderboard's N-th row: "TICK press leaderboard-watch-N") or "TICK focus-lost".
// Blank lines and lines starting with '#' are skipped.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Engine.h"
#include "platform/Input.h"

namespace app {

struct ScriptAction {
  std::uint64_t tick = 0;  // the tick (numbered from 1, as in the events) in whose input step it lands
  enum class Kind { Tap, Press, Key, FocusLost } kind = Kind::Tap;
  platform::Key key = platform::Key::Main;  // for Key
  std::string control;  // for Press
};

// The controls of the scene that a script may press.
const std::vector<std::string>& knownControls();

// Throws CommandLineError naming the file and line for a line it cannot read.
std::vector<ScriptAction> parseScript(const std::string& text, const std::string& fileName);
std::vector<ScriptAction> loadScript(const std::string& path);

// Feeds the actions to the engine's input, each just before its tick runs.
void playScript(platform::Engine& engine, std::vector<ScriptAction> actions);

}  // namespace app
