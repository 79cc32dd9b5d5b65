#pragma once
// The game's short sound effects, synthesised so the game needs no audio files.
#include <memory>

#include "platform/Sound.h"

std::shared_ptr<platform::AudioClip> makeJumpClip();
std::shared_ptr<platform::AudioClip> makeLandClip();
std::shared_ptr<platform::AudioClip> makeDiamondClip();
std::shared_ptr<platform::AudioClip> makeLossClip();
std::shared_ptr<platform::AudioClip> makeClickClip();
