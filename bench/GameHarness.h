#pragma once
// The game as the binary builds it, headless, for the benchmarks: a scratch preference file, a
// fixed seed, the whole scene and the built-in player; plus heap-allocation counting.
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "app/scene/GameScene.h"
#include "app/tools/Autoplay.h"
#include "game/GameManager.h"
#include "platform/Engine.h"
#include "platform/Random.h"
#include "platform/core/Log.h"
#include "platform/storage/Prefs.h"
#include "playfield/circleBall.h"

namespace bench {

// Heap allocations made by this process so far (counted by the replaced operator new).
std::uint64_t allocations();

// Resident memory in kilobytes, from /proc/self/statm.
inline long residentKb() {
  long pages = 0, resident = 0;
  if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// A file in the temporary folder, removed when it goes. Declared before what writes it, it goes after
// that has written its last (the preference store writes once more as it closes).
struct ScratchFile {
  std::filesystem::path path;
  ~ScratchFile() {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
  }
};

struct Game {
  explicit Game(std::uint64_t seed, AutoplayOptions options = {})
      : prefsPath{std::filesystem::temp_directory_path() / ("orbit-bench-" + std::to_string(::getpid()) + ".prefs")},
        prefs(prefsPath.path.string()) {
    platform::Prefs::setCurrent(&prefs);
    platform::Log::setQuiet(true);
    platform::Random::seed(seed);
    scene = app::buildGame(engine);
    engine.markSceneLoaded();
    stats = enableAutoplay(engine, options);
  }
  ~Game() { platform::Prefs::setCurrent(nullptr); }
  circleBall& ball() const { return *scene.playfield.player->getComponent<circleBall>(); }
  bool flying() const { return GameManager::Instance->isPlaying && !ball().target(); }

  ScratchFile prefsPath;
  platform::Prefs prefs;
  platform::Engine engine;
  app::GameScene scene;
  std::shared_ptr<const AutoplayStats> stats;
};

}  // namespace bench
