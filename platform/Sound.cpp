/*
 * Flips the output's mute flag, and counts a source's clip before handing it to its engine's
 * output, muted or not.
 */
#include "platform/Sound.h"

#include "platform/Engine.h"
#include "platform/core/Log.h"

namespace platform {

void SoundOutput::toggleMuted() {
  m_muted = !m_muted;
  Log::info(m_muted ? "sound muted" : "sound on");
}

void AudioSource::playOneShot(const AudioClip& clip) {
  ++plays;
  lastClip = clip.name;
  gameObject().scene().engine().sound().play(clip);
}

}  // namespace platform
