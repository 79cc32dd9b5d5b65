#pragma once
// Shows a run watched from the leaderboard in the game's own view: the record plays at the game's pace
// in a GuestWorld, whose scene the game's engine draws in place of its own, under a banner
// "Replay: NAME, H m", with a x4 fast-forward (Space or Enter) and Close (Escape). The game's own world
// stands as it was underneath, its menu covered, and is shown again on Close. A replay that ends at
// another height than the service's closes with a word in the leaderboard panel.
// Events: "replay-started" (name, height claimed) and "replay-ended" (name, height reached, whether it
// matched, whether it was closed before its end).
#include <memory>
#include <optional>
#include <string>

#include "game/ReplayHost.h"
#include "platform/Engine.h"

namespace app {

class ReplayTheatre : public ReplayHost {
 public:
  explicit ReplayTheatre(platform::Engine& host);
  ~ReplayTheatre() override;
  ReplayTheatre(const ReplayTheatre&) = delete;
  ReplayTheatre& operator=(const ReplayTheatre&) = delete;

  std::optional<std::string> Play(const WatchedRun& run) override;
  bool showing() const { return m_show != nullptr; }

 private:
  class Show;
  void step();
  // Close pressed; early when the record had not run out.
  void close(bool early);

  platform::Engine& m_host;
  std::unique_ptr<Show> m_show;
  int m_pump = 0;
  bool m_closing = false;  // Close was pressed: the show goes in the next pump, after the press
};

}  // namespace app
