/*
 * Runs the program for one set of launch options: prints the help or the version, replays a
 * record, or plays a session. A GameSession first checks settings and files, then makes the
 * engine, its frontend and the scene, and runLoop drives them until the game quits. Settings,
 * preferences and the random generator are process-wide, so they are set before the engine is
 * made. Quit hooks write the preferences and, if asked for, the run record.
 */
#include "app/Game.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "app/ConfigLocation.h"
#include "app/GameConfigCheck.h"
#include "app/tools/ReplayTheatre.h"
#include "app/Version.h"
#include "app/WindowIcon.h"
#include "app/scene/GameScene.h"
#include "app/tools/Autoplay.h"
#include "app/tools/Replay.h"
#include "app/tools/Script.h"
#include "game/GameManager.h"
#include "platform/Engine.h"
#include "platform/Events.h"
#include "platform/Frontend.h"
#include "platform/Random.h"
#include "platform/RunLoop.h"
#include "platform/core/Config.h"
#include "platform/core/Log.h"
#include "platform/storage/Device.h"
#include "platform/storage/Prefs.h"
#ifdef ORBIT_HAVE_SDL
#include "platform/sdl/Window.h"
#endif

namespace app {
namespace {

// Set by the signal handler and polled by the pump in runGame. The handler does no more than this
// because the quit hooks write files, which a signal handler must not do.
std::atomic<bool> g_interrupted{false};

extern "C" void onInterrupt(int) { g_interrupted = true; }

// Ctrl-C and a polite kill end the game as the quit control does, so the prefs are written.
class InterruptAsQuit {
 public:
  InterruptAsQuit() {
    // Cleared first, so an interrupt left from an earlier session in this process does not end the
    // new one at once.
    g_interrupted = false;
    m_int = std::signal(SIGINT, onInterrupt);
    m_term = std::signal(SIGTERM, onInterrupt);
  }
  ~InterruptAsQuit() {
    std::signal(SIGINT, m_int);
    std::signal(SIGTERM, m_term);
  }
  InterruptAsQuit(const InterruptAsQuit&) = delete;
  InterruptAsQuit& operator=(const InterruptAsQuit&) = delete;

 private:
  void (*m_int)(int);
  void (*m_term)(int);
};

// The store of this run, current while the run lasts.
class CurrentPrefs {
 public:
  explicit CurrentPrefs(std::string path) : m_prefs(std::move(path)) { platform::Prefs::setCurrent(&m_prefs); }
  // The destructor body runs before m_prefs is destroyed, so the current pointer is cleared while
  // its store still exists.
  ~CurrentPrefs() { platform::Prefs::setCurrent(nullptr); }
  CurrentPrefs(const CurrentPrefs&) = delete;
  CurrentPrefs& operator=(const CurrentPrefs&) = delete;
  platform::Prefs& get() { return m_prefs; }

 private:
  platform::Prefs m_prefs;
};

class EventsFile {
 public:
  explicit EventsFile(const std::optional<std::string>& path) {
    if (path && !platform::Events::open(*path)) throw CommandLineError("cannot write events file '" + *path + "'");
  }
  ~EventsFile() { platform::Events::close(); }
  EventsFile(const EventsFile&) = delete;
  EventsFile& operator=(const EventsFile&) = delete;
};

// A file named by --config is used without any search; when none is named or found, the settings
// start empty but keep the prefix. Load errors become CommandLineError, so they are reported like
// a bad option.
platform::Config loadConfig(const LaunchOptions& o) {
  const std::string prefix = "ORBIT_HOP_";
  std::optional<std::string> file = o.configFile;
  if (!file) {
    file = findGameConfig(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
    if (!file) return platform::Config::empty(prefix);
    platform::Log::info("settings from " + *file);
  }
  try {
    return platform::Config::load(*file, prefix);
  } catch (const platform::ConfigError& e) {
    throw CommandLineError(e.what());
  }
}

std::unique_ptr<platform::Frontend> makeFrontend(platform::Engine& engine, const LaunchOptions& o) {
#ifdef ORBIT_HAVE_SDL
  // Headless runs keep the engine's silent output; there is nothing to open or to log.
  if (!o.headless) engine.setSound(platform::makeSoundOutput(o.mute));
  // Screenshots need something drawn, so even a headless run takes the window frontend when it
  // asks for them.
  if (!o.headless || !o.screenshots.empty()) {
    platform::WindowOptions w;
    w.headless = o.headless;
    w.realtime = o.realtime;
    w.fullscreen = o.fullscreen;
    w.debug = o.debug;
    w.screenshots = o.screenshots;
    w.iconPng = windowIconPng();
    return platform::makeWindowFrontend(engine, w);
  }
  return platform::makeHeadlessFrontend(o.realtime);
#else
  (void)engine;
  if (!o.headless) platform::Log::info("no window in this build (SDL2 was not found): running headless");
  if (!o.screenshots.empty()) platform::Log::warning("no drawing in this build: --screenshot ignored");
  // A run that did not ask for --headless is paced in real time here, rather than racing through
  // its ticks.
  return platform::makeHeadlessFrontend(o.headless ? o.realtime : true);
#endif
}

// The record in the file, replayed headless; prints the height it reaches.
int replayFile(const std::string& path, const std::optional<std::string>& eventsFile) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw CommandLineError("cannot read run record '" + path + "'");
  RunRecord record;
  try {
    record = RunRecord::read(in);
  } catch (const RunRecordError& e) {
    throw CommandLineError(path + ": " + e.what());
  }
  const ReplayResult result = replayRecord(record, eventsFile);
  std::printf("height %d after %u ticks\n", result.height, result.ticks);
  return 0;
}

}  // namespace

// Members are destroyed in reverse order: the theatre, the frontend, the engine, then the stores.
// The engine's quit hook holds a reference to prefs, so prefs must stay declared before the
// engine.
struct GameSession::Parts {
  explicit Parts(const LaunchOptions& o)
      : options(o), events(o.eventsFile), prefs(o.prefsFile.value_or(platform::Prefs::defaultPath())) {}
  LaunchOptions options;
  EventsFile events;
  CurrentPrefs prefs;
  std::unique_ptr<platform::Engine> engine;
  std::unique_ptr<platform::Frontend> frontend;
  std::unique_ptr<ReplayTheatre> theatre;  // goes before the engine it draws in
};

GameSession::GameSession(const LaunchOptions& o) {
  // Everything the command line names is checked before the game starts.
  if (o.logFile && !platform::Log::openFile(*o.logFile))
    throw CommandLineError("cannot write log file '" + *o.logFile + "'");
  platform::Config config = loadConfig(o);
  checkGameConfig(config);
  platform::Config::setCurrent(std::move(config));
  std::vector<ScriptAction> script;
  if (o.scriptFile) script = loadScript(*o.scriptFile);
  // The events file is opened in here, so an unwritable one still throws before the engine exists.
  m_parts = std::make_unique<Parts>(o);
  CurrentPrefs& prefs = m_parts->prefs;
  if (o.deviceId) platform::Device::setUniqueId(*o.deviceId);
  // Seeded before the scene is built, so that random values drawn while building it would follow
  // --seed too.
  if (o.seed)
    platform::Random::seed(*o.seed);
  else
    platform::Random::seedFromEntropy();
  platform::Log::info(std::string(kProgramName) + " " + kVersion + " starting; prefs " + prefs.get().path());

  m_parts->engine = std::make_unique<platform::Engine>();
  platform::Engine& engine = *m_parts->engine;
  engine.addQuitHook([&prefs] { prefs.get().flush(); });
  if (o.recordFile) {
    // The path is copied because o may be gone when the hook runs. With no GameManager the file is
    // still truncated and left empty; a failure is only logged, since the game is already
    // quitting.
    engine.addQuitHook([path = *o.recordFile] {
      std::ofstream out(path, std::ios::binary | std::ios::trunc);
      if (GameManager::Instance) out << GameManager::Instance->runRecorder.encodedUpToNow() << "\n";
      if (!out) platform::Log::warning("cannot write the run record to '" + path + "'");
    });
  }
  m_parts->frontend = makeFrontend(engine, o);
  buildGame(engine);
  engine.markSceneLoaded();
  m_parts->theatre = std::make_unique<ReplayTheatre>(engine);
  if (o.autoplay) enableAutoplay(engine);
  playScript(engine, std::move(script));
}

GameSession::~GameSession() = default;

platform::Engine& GameSession::engine() { return *m_parts->engine; }
platform::Frontend& GameSession::frontend() { return *m_parts->frontend; }

platform::LoopOptions GameSession::loopOptions() const {
  platform::LoopOptions loop;
  loop.frames = m_parts->options.frames;
  return loop;
}

int runGame(const LaunchOptions& o) {
  if (o.help) {
    std::fputs(usage().c_str(), stdout);
    return 0;
  }
  if (o.version) {
    std::printf("%s %s\n", kProgramName, kVersion);
    return 0;
  }
  // A replay builds no GameSession: only the record and the events file are passed on, and the
  // remaining options are not read.
  if (o.replayFile) return replayFile(*o.replayFile, o.eventsFile);
  GameSession session(o);
  platform::Engine& engine = session.engine();
  // Made after the session, so a signal during start-up still has its previous effect, and
  // destroyed before it.
  const InterruptAsQuit interrupt;
  engine.addPump([&engine] {
    if (g_interrupted) engine.quit();
  });
  const std::uint64_t ran = platform::runLoop(engine, session.frontend(), session.loopOptions());
  platform::Log::info("quit after " + std::to_string(ran) + " ticks");
  return 0;
}

}  // namespace app
