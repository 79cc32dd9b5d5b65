/*
 * Passes FrameRate to the platform's clock when the component starts.
 */
#include "game/Set60Fps.h"

#include "platform/Time.h"

void Set60Fps::start() { platform::Time::setTargetFrameRate(FrameRate); }
