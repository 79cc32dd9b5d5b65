#include "game/ApplicationManager.h"

#include "platform/Engine.h"

// Takes effect through the engine, without saving anything here first.
void ApplicationManager::Quit() { platform::Engine::current().quit(); }
