/*
 * Turns a text script into timed input for an engine. The text is parsed line by line into
 * actions, each with the tick it belongs to, and the first unreadable line ends the parse with an
 * error naming the file and line. The actions then go into a feed that sorts them by tick and
 * hands them to the engine's input queues: once for the coming tick, then after each draw for the
 * tick that follows. The after-draw hook keeps the feed alive.
 */
#include "app/tools/Script.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <sstream>

#include "app/CommandLine.h"
#include "online/GetTopTenTask.h"

namespace app {
namespace {

constexpr int kLeaderboardRows = HTTPTaskQueue::GetTopTenTask::kRows;

std::vector<std::string> words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// Queues every action of one tick.
class ScriptFeed {
 public:
  // The cursor in queueUpTo needs tick order, while a script may list its lines in any order. The
  // stable sort keeps the file's order within one tick: '5 press sound' written above '5 tap' is
  // queued first.
  explicit ScriptFeed(std::vector<ScriptAction> actions) : m_actions(std::move(actions)) {
    std::stable_sort(m_actions.begin(), m_actions.end(),
                     [](const ScriptAction& a, const ScriptAction& b) { return a.tick < b.tick; });
  }
  void queueUpTo(platform::Engine& engine, std::uint64_t tick) {
    // The cursor only moves forward, so an action is queued once. The test is <= and not ==, so an
    // action whose tick has already passed, such as tick 0 when the first call asks for tick 1, is
    // queued now and does not block those behind it.
    while (m_next < m_actions.size() && m_actions[m_next].tick <= tick) {
      const ScriptAction& a = m_actions[m_next++];
      switch (a.kind) {
        case ScriptAction::Kind::Tap:
          engine.input().queueTap();
          break;
        case ScriptAction::Kind::Press:
          engine.input().queuePress(a.control);
          break;
        case ScriptAction::Kind::Key:
          engine.input().queueKey(a.key);
          break;
        case ScriptAction::Kind::FocusLost:
          engine.input().queueFocusLost();
          break;
      }
    }
  }

 private:
  std::vector<ScriptAction> m_actions;
  std::size_t m_next = 0;
};

}  // namespace

const std::vector<std::string>& knownControls() {
  // Built on the first call and shared after it, so the returned reference stays valid for callers
  // to keep.
  static const std::vector<std::string> names = [] {
    std::vector<std::string> n = {"start",  "restart", "continue", "diamond-yes", "diamond-no",   "ad-yes",
                                  "ad-no",  "leaderboard", "leaderboard-close", "quit", "ad-skip", "ad-cta",
                                  "resume", "sound", "replay-fast", "replay-close"};
    // The Watch control of each leaderboard row, by its place.
    for (int row = 1; row <= kLeaderboardRows; ++row) n.push_back("leaderboard-watch-" + std::to_string(row));
    return n;
  }();
  return names;
}

std::vector<ScriptAction> parseScript(const std::string& text, const std::string& fileName) {
  std::vector<ScriptAction> actions;
  std::istringstream in(text);
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    // Returns the error for the caller to throw, with the line number counted from 1 and the
    // line's text as it was read.
    const auto bad = [&](const std::string& why) {
      return CommandLineError(fileName + ":" + std::to_string(number) + ": " + why + ": '" + line + "'");
    };
    const auto w = words(line);
    // The empty test must come first, since w[0] exists only when the line has a word. A '#'
    // counts only at the start of the first word: '5 tap # jump' has too many words and is
    // refused.
    if (w.empty() || w[0][0] == '#') continue;
    ScriptAction a;
    const char* end = w[0].data() + w[0].size();
    const auto [ptr, ec] = std::from_chars(w[0].data(), end, a.tick);
    // Both tests are needed: '12x' parses as 12 but stops before the x, while '-5' and a number
    // too large for the tick set ec.
    if (ec != std::errc() || ptr != end) throw bad("a line starts with the tick, a whole number");
    if (w.size() == 2 && w[1] == "tap") {
      a.kind = ScriptAction::Kind::Tap;
    } else if (w.size() == 3 && w[1] == "press") {
      const auto& names = knownControls();
      if (std::find(names.begin(), names.end(), w[2]) == names.end()) throw bad("no control is named '" + w[2] + "'");
      a.kind = ScriptAction::Kind::Press;
      a.control = w[2];
    } else if (w.size() == 3 && w[1] == "key") {
      a.kind = ScriptAction::Kind::Key;
      if (w[2] == "main")
        a.key = platform::Key::Main;
      else if (w[2] == "back")
        a.key = platform::Key::Back;
      else if (w[2] == "mute")
        a.key = platform::Key::Mute;
      else
        throw bad("no key is named '" + w[2] + "' (main, back, mute)");
    } else if (w.size() == 3 && w[1] == "leaderboard-watch") {
      // "TICK leaderboard-watch N": the Watch control of the N-th row.
      int row = 0;
      const auto [at, err] = std::from_chars(w[2].data(), w[2].data() + w[2].size(), row);
      if (err != std::errc() || at != w[2].data() + w[2].size() || row < 1 || row > kLeaderboardRows)
        throw bad("the row is a place from 1 to " + std::to_string(kLeaderboardRows));
      a.kind = ScriptAction::Kind::Press;
      a.control = "leaderboard-watch-" + w[2];
    } else if (w.size() == 2 && w[1] == "focus-lost") {
      a.kind = ScriptAction::Kind::FocusLost;
    } else {
      throw bad("expected 'TICK tap', 'TICK press CONTROL', 'TICK key KEY', 'TICK leaderboard-watch N' or 'TICK focus-lost'");
    }
    actions.push_back(std::move(a));
  }
  return actions;
}

std::vector<ScriptAction> loadScript(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw CommandLineError("cannot read script file '" + path + "'");
  std::ostringstream os;
  // An empty file leaves os without text, which parses to an empty list of actions.
  os << in.rdbuf();
  return parseScript(os.str(), path);
}

void playScript(platform::Engine& engine, std::vector<ScriptAction> actions) {
  // The hook runs long after this function has returned, so it shares ownership of the feed. The
  // engine is captured by reference.
  auto feed = std::make_shared<ScriptFeed>(std::move(actions));
  // Actions for the first tick go in now; after each draw come those of the tick that follows.
  feed->queueUpTo(engine, engine.tickCount() + 1);
  engine.addAfterDraw([feed, &engine](std::uint64_t tick) { feed->queueUpTo(engine, tick + 1); });
}

}  // namespace app
