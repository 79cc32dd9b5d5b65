/*
 * Turns the argument list into a LaunchOptions by table lookup: one table maps options that want a
 * value to setters, the other maps switches to the booleans they turn on. Both tables reach into
 * the same local result, which is returned once the whole list is consumed. Numbers and screenshot
 * requests are validated as they are stored, while file names are kept as given and opened
 * elsewhere. The first bad argument ends the parse with a CommandLineError, so a caller gets a
 * complete result or none.
 */
#include "app/CommandLine.h"

#include <charconv>
#include <functional>
#include <map>

#include "app/Version.h"

namespace app {
namespace {

// from_chars reads no sign or leading space into an unsigned value and reports overflow, and the
// end check refuses leftovers: '60x' stops at the x. Zero is refused for --frames, where it would
// mean no limit, but is a valid --seed.
std::uint64_t parseCount(const std::string& option, const std::string& text, bool allowZero) {
  std::uint64_t v = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, v);
  if (text.empty() || ec != std::errc() || ptr != end || (!allowZero && v == 0))
    throw CommandLineError(option + " wants a " + (allowZero ? "non-negative" : "positive") +
                           " whole number, not '" + text + "'");
  return v;
}

}  // namespace

std::string usage() {
  return std::string("usage: ") + kProgramName +
         " [options]\n"
         "  --config FILE            settings file (TOML); ORBIT_HOP_<key> overrides a key. Without it:\n"
         "                           $XDG_CONFIG_HOME/orbit-hop/game.toml, else /etc/orbit-hop/game.toml\n"
         "  --prefs FILE             the preference store (default: the user's data directory)\n"
         "  --device-id ID           use this device identifier\n"
         "  --headless               no window, no sound; ticks run as fast as they can\n"
         "  --frames N               quit after N ticks\n"
         "  --realtime               with --headless: pace the ticks at the frame rate\n"
         "  --seed S                 seed the random generator\n"
         "  --script FILE            timed actions, a line each: 'TICK tap', 'TICK press CONTROL',\n"
         "                           'TICK key main|back|mute' or 'TICK focus-lost'\n"
         "  --autoplay               let the built-in player tap\n"
         "  --replay FILE            play a run record again, headless, and print the height it reaches\n"
         "  --record FILE            write the record of this session's runs there when the game quits\n"
         "  --events FILE            write what happens, one JSON object a line\n"
         "  --screenshot TICK:FILE   save what is drawn at that tick (repeatable)\n"
         "  --log FILE               also write the log there\n"
         "  --mute                   no sound\n"
         "  --fullscreen             fill the screen\n"
         "  --debug                  draw the debug lines\n"
         "  --help, -h, --version\n";
}

// --help and --version only set a flag here, so a bad argument after them still throws. A repeated
// option overwrites its earlier value, except --screenshot, which appends.
LaunchOptions parseCommandLine(const std::vector<std::string>& args) {
  LaunchOptions o;
  using Setter = std::function<void(const std::string& option, const std::string& value)>;
  const std::map<std::string, Setter> withValue = {
      {"--config", [&](const auto&, const auto& v) { o.configFile = v; }},
      {"--prefs", [&](const auto&, const auto& v) { o.prefsFile = v; }},
      {"--device-id", [&](const auto& opt, const auto& v) {
         if (v.empty()) throw CommandLineError(opt + " wants a non-empty identifier");
         o.deviceId = v;
       }},
      {"--frames", [&](const auto& opt, const auto& v) { o.frames = parseCount(opt, v, false); }},
      {"--seed", [&](const auto& opt, const auto& v) { o.seed = parseCount(opt, v, true); }},
      {"--script", [&](const auto&, const auto& v) { o.scriptFile = v; }},
      {"--replay", [&](const auto&, const auto& v) { o.replayFile = v; }},
      {"--record", [&](const auto&, const auto& v) { o.recordFile = v; }},
      {"--events", [&](const auto&, const auto& v) { o.eventsFile = v; }},
      {"--log", [&](const auto&, const auto& v) { o.logFile = v; }},
      {"--screenshot", [&](const auto& opt, const auto& v) {
         const auto r = platform::parseScreenshotRequest(v);
         if (!r) throw CommandLineError(opt + " wants TICK:FILE.png with a tick of 1 or more, not '" + v + "'");
         o.screenshots.push_back(*r);
       }},
  };
  // These point into o, so o must stay in place until the loop ends.
  const std::map<std::string, bool*> flags = {
      {"--headless", &o.headless}, {"--realtime", &o.realtime}, {"--autoplay", &o.autoplay},
      {"--mute", &o.mute},         {"--fullscreen", &o.fullscreen}, {"--debug", &o.debug},
      {"--help", &o.help},         {"-h", &o.help},             {"--version", &o.version},
  };

  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string option = args[i];
    std::optional<std::string> inlineValue;
    // Cuts at the first '=' only: '--log=a=b' gives --log the value 'a=b'. Single-dash arguments
    // are left whole, so '-h=1' is unknown.
    if (const auto eq = option.find('='); option.rfind("--", 0) == 0 && eq != std::string::npos) {
      inlineValue = option.substr(eq + 1);
      option.resize(eq);
    }
    if (const auto f = flags.find(option); f != flags.end()) {
      if (inlineValue) throw CommandLineError(option + " takes no value");
      *f->second = true;
      continue;
    }
    const auto s = withValue.find(option);
    // Quotes args[i] rather than option, which may have lost its '=value' part.
    if (s == withValue.end()) throw CommandLineError("unknown option '" + args[i] + "' (see --help)");
    if (!inlineValue) {
      if (i + 1 >= args.size()) throw CommandLineError(option + " wants a value");
      // The next argument is taken whatever it looks like: '--log --mute' logs to a file named
      // --mute. Advancing i keeps it from being read as an option too.
      inlineValue = args[++i];
    }
    s->second(option, *inlineValue);
  }
  return o;
}

}  // namespace app
