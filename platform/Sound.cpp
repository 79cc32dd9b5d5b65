/*
 * Counts each clip on its own source, then hands it to the engine's output.
 */
#include "platform/Sound.h"

#include "platform/Engine.h"

namespace platform {

void AudioSource::playOneShot(const AudioClip& clip) {
  ++plays;
  lastClip = clip.name;
  gameObject().scene().engine().sound().play(clip);
}

}  // namespace platform
