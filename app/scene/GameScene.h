#pragma once
// The whole scene of the game: the playfield, the managers, the UI canvas with its menus, panels,
// texts and named controls, and the leaderboard templates. The game binary, the tests and the
// benchmarks all build it here, so they run the same scene.
#include <vector>

#include "app/scene/PlayfieldScene.h"
#include "platform/Engine.h"

class GameManager;
class UIManager;

namespace app {

struct GameScene {
  PlayfieldObjects playfield{};
  platform::GameObject* canvas = nullptr;
  GameManager* gameManager = nullptr;
  UIManager* ui = nullptr;
  // The playfield's decorations and the first runs' guidance: drawn only, read by nothing of a run.
  std::vector<platform::GameObject*> decorations;
};

// Builds into the engine's scene; the components wake now and start in the first tick.
GameScene buildGame(platform::Engine& engine);

// Where the templates of the leaderboard are stored.
inline constexpr const char* kRankPanelPath = "Prefabs/rankPanel";
inline constexpr const char* kRankItemPath = "Prefabs/rankItem";

}  // namespace app
