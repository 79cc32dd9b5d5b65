/*
 * Passes a quit request straight on to the engine.
 */
#include "game/ApplicationManager.h"

#include "platform/Engine.h"

void ApplicationManager::Quit() { engine().quit(); }
