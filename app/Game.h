#pragma once
// One run of the game program as the command line asks for it.
#include <memory>

#include "app/CommandLine.h"
#include "platform/Engine.h"
#include "platform/Frontend.h"
#include "platform/LoopPacer.h"

namespace app {

// Everything a run holds while it plays: the configuration made current, the prefs, the events
// file, the engine with the game's scene, and the frontend. The desktop runs it to its end inside
// runGame; the browser keeps it while its own timer drives the loop.
class GameSession {
 public:
  // Throws CommandLineError for bad input found before the game starts (a missing file, an
  // unreadable script or configuration).
  explicit GameSession(const LaunchOptions& options);
  ~GameSession();
  GameSession(const GameSession&) = delete;
  GameSession& operator=(const GameSession&) = delete;

  platform::Engine& engine();
  platform::Frontend& frontend();
  platform::LoopOptions loopOptions() const;

 private:
  struct Parts;
  std::unique_ptr<Parts> m_parts;
};

// Runs the game to its end and returns the exit code. Throws CommandLineError for bad input found
// before the game starts (a missing file, an unreadable script or configuration).
int runGame(const LaunchOptions& options);

}  // namespace app
