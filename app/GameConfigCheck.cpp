/*
 * One table of keys drives both checks: a numeric value that is present is held to its row's
 * range, and the table's key names decide which configuration keys are unknown. Text keys have
 * rows only so that they count as known; their values go unchecked. The first bad value throws, so
 * warnings about unknown keys are logged only once the ranges have passed.
 */
#include "app/GameConfigCheck.h"

#include <cstdint>
#include <string>

#include "app/CommandLine.h"
#include "platform/core/Log.h"

namespace app {
namespace {

enum class Kind { Text, Whole, Number };

struct KeyRule {
  std::string key;
  Kind kind;
  double low = 0;  // the range of a number (both ends allowed)
  double high = 0;
};

// The ranges are those the game can work with: a time-out of zero would be "no limit" to curl, a
// fill rate is a probability, and the ad stand-in clamps to the same bounds.
const std::vector<KeyRule>& rules() {
  constexpr double kHourMs = 3'600'000;
  static const std::vector<KeyRule> table = {
      {"AppID", Kind::Text},
      {"AppKey", Kind::Text},
      {"UrlMcm", Kind::Text},
      {"UrlPush", Kind::Text},
      {"accountPassword", Kind::Text},
      {"androidAppID", Kind::Text},
      {"placementID", Kind::Text},
      {"bannerPlacementID", Kind::Text},
      {"ca_file", Kind::Text},
      {"http_connect_timeout_ms", Kind::Whole, 1, kHourMs},
      {"http_total_timeout_ms", Kind::Whole, 1, kHourMs},
      {"http_max_reply_bytes", Kind::Whole, 1, 1024.0 * 1024 * 1024},
      {"ads.fill_delay_ms", Kind::Whole, 0, kHourMs},
      {"ads.fill_rate", Kind::Number, 0, 1},
      {"ads.video_seconds", Kind::Number, 0.1, 600},
      {"ads.skip_after_seconds", Kind::Number, 0, 600},
  };
  return table;
}

// std::to_string writes six decimals, so 600.000000 loses its zeros and then its point to read
// 600, while 0.100000 reads 0.1.
std::string shown(double v) {
  std::string s = std::to_string(v);
  s.erase(s.find_last_not_of('0') + 1);
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s;
}

void checkValue(const platform::Config& config, const KeyRule& rule) {
  // An absent key must return here: the fallback 0 read below would fail a range that starts at 1,
  // such as http_total_timeout_ms.
  if (!config.has(rule.key) || rule.kind == Kind::Text) return;
  const double value = rule.kind == Kind::Whole ? static_cast<double>(config.integer(rule.key, 0))
                                                : config.number(rule.key, 0);
  if (value < rule.low || value > rule.high)
    throw platform::ConfigError("configuration key '" + rule.key + "' must be from " + shown(rule.low) + " to " +
                                shown(rule.high) + ", not " + shown(value));
}

}  // namespace

const std::vector<std::string>& knownGameKeys() {
  // Built from rules() on the first call, so a row added there is known here too.
  static const std::vector<std::string> keys = [] {
    std::vector<std::string> k;
    for (const auto& rule : rules()) k.push_back(rule.key);
    return k;
  }();
  return keys;
}

void checkGameConfig(const platform::Config& config) {
  try {
    for (const auto& rule : rules()) checkValue(config, rule);
  } catch (const platform::ConfigError& e) {
    // Rethrown as the type that main answers with exit code 2.
    throw CommandLineError(e.what());
  }
  for (const auto& key : config.unknownKeys(knownGameKeys()))
    platform::Log::warning("configuration: unknown key '" + key + "' is ignored (a misspelling?)");
}

}  // namespace app
