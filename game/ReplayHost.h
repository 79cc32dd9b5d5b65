#pragma once
// Where a run from the leaderboard is watched: the game layer fetches the record, the program that
// holds the window shows it (a second world drawn in the game's place). None is set in tools that show
// nothing; the panel then says that runs cannot be watched here.
#include <optional>
#include <string>

struct WatchedRun {
  std::string name;        // the player who ran it, as the leaderboard shows them
  int height = 0;          // the height the service's replay reached
  std::string record;      // the run record (RunRecord text)
};

class ReplayHost {
 public:
  virtual ~ReplayHost() = default;
  // Starts showing the run; none, or why it cannot be replayed here (the panel shows that).
  virtual std::optional<std::string> Play(const WatchedRun& run) = 0;

  static ReplayHost* Current() { return s_current; }
  static void SetCurrent(ReplayHost* host) { s_current = host; }

 private:
  static inline ReplayHost* s_current = nullptr;
};
