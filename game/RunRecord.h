#pragma once
// What a headless replay needs to play a session's runs again, event for event: the seed that fixes
// the course when the first run starts, and the game tick of every move that changes play. Ticks count
// game ticks (held ticks, such as a video's, do not count) from the start, tick 0, each the tick whose
// per-frame steps the move first reaches (Engine::nextStepTick). A record is outside input when it
// comes back: decode checks every bound.
//
// Text form, ASCII: "OHR1:" seed (16 hex digits) ":" last tick (decimal) ":" moves, each a letter and
// its tick in decimal, in tick order: t (a release: a tap in play), d (a continue paid with a diamond),
// v (a continue paid with a video), r (a restart). "OHR1:00000000000004d2:95:t40t80" taps twice and
// ends after tick 95.
#include <cstdint>
#include <istream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

class RunRecordError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct RunRecord {
  static constexpr const char* kPrefix = "OHR1:";
  // Two hours of play at the game's 60 ticks a second.
  static constexpr std::uint32_t kMaxTicks = 2 * 3600 * 60;
  // The longest text: room for a tap a second through two hours, within the service's 64 KiB body.
  static constexpr std::size_t kMaxBytes = 60 * 1024;

  enum class Move : char { Release = 't', ContinueDiamond = 'd', ContinueVideo = 'v', Restart = 'r' };
  struct Step {
    std::uint32_t tick = 0;
    Move move = Move::Release;
    bool operator==(const Step&) const = default;
  };

  std::uint64_t seed = 0;
  std::uint32_t lastTick = 0;  // the replay runs ticks 0 to lastTick
  std::vector<Step> steps;

  bool operator==(const RunRecord&) const = default;

  std::string encode() const;
  // The same text from the moves' text (what follows the last tick), which appendMove builds move by
  // move: a recorder that keeps it need not encode every move again for each upload.
  static std::string encodeWith(std::uint64_t seed, std::uint32_t lastTick, std::string_view movesText);
  static void appendMove(std::string& movesText, const Step& step);
  // Throws RunRecordError saying what is wrong: too long, not this format or version, moves out of
  // order or after the last tick, a last tick past kMaxTicks.
  static RunRecord decode(std::string_view text);
  // Decodes the record a file or pipe holds: reads at most one byte past kMaxBytes (decode refuses a
  // longer text) and drops the line ends that a file written by hand or by a tool ends with.
  static RunRecord read(std::istream& in);
};
