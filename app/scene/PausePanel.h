#pragma once
// The pause: a run in play holds still while the window is away (focus lost, minimised) or when
// the player asks with Escape or a pad's B, and goes on when "resume" is pressed.
#include "platform/Engine.h"
#include "platform/Scene.h"

class GameManager;

namespace app {

// Builds the hidden panel on the canvas, over the menus, and watches each tick for a pause asked.
void buildPausePanel(platform::Engine& engine, platform::GameObject& canvas, const GameManager& gm);

}  // namespace app
