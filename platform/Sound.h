#pragma once
// Sound: short clips played once on a source. The output is the backend's (silent when headless).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Scene.h"

namespace platform {

struct AudioClip {
  std::string name;
  int sampleRate = 44100;
  std::vector<float> samples;  // mono, -1..1
};

class SoundOutput {
 public:
  virtual ~SoundOutput() = default;
  virtual void play(const AudioClip& clip) = 0;
  std::uint64_t played() const { return m_played; }
  // Muted output counts what it is asked to play and plays nothing (the M key).
  void setMuted(bool muted) { m_muted = muted; }
  bool muted() const { return m_muted; }
  // The M key and the sound control: the other state, said in the log.
  void toggleMuted();

 protected:
  std::uint64_t m_played = 0;
  bool m_muted = false;
};

// Counts what would have played; used when there is no audio device, headless or muted.
class SilentOutput : public SoundOutput {
 public:
  void play(const AudioClip&) override { ++m_played; }
};

class AudioSource : public Component {
 public:
  void playOneShot(const AudioClip& clip);
  std::uint64_t plays = 0;          // how many clips this source has played
  std::string lastClip;             // the name of the last one
};

}  // namespace platform
