/*
 * Keeps no clock of its own: each call asks whichever engine is current at that moment, so the
 * answers change along with the current engine.
 */
#include "platform/Time.h"

#include "platform/Engine.h"

namespace platform {

float Time::deltaTime() { return Engine::current().deltaTime(); }
double Time::time() { return Engine::current().time(); }
double Time::timeSinceLevelLoad() { return Engine::current().timeSinceLoad(); }
std::uint64_t Time::tick() { return Engine::current().tickCount(); }
int Time::targetFrameRate() { return Engine::current().targetFrameRate(); }
void Time::setTargetFrameRate(int fps) { Engine::current().setTargetFrameRate(fps); }

}  // namespace platform
