#pragma once
// Sound through SDL's audio device: each play copies the clip into a free voice, which SDL's audio
// thread mixes until the clip ends.
#include <array>
#include <vector>

#include "platform/Sound.h"
#include "platform/sdl/SdlHandles.h"

namespace platform::sdl {

class SoundDevice : public SoundOutput {
 public:
  // Null with the reason in SDL_GetError() when there is no device.
  static std::unique_ptr<SoundDevice> open();
  ~SoundDevice() override;
  void play(const AudioClip& clip) override;
  int sampleRate() const { return m_rate; }

 private:
  SoundDevice() = default;
  static void mix(void* self, Uint8* stream, int length);

  struct Voice {
    std::vector<float> samples;
    std::size_t position = 0;
    std::uint64_t started = 0;  // the oldest voice gives way when all are busy
    bool active = false;
  };
  std::unique_ptr<SdlSubsystem> m_audio;
  SDL_AudioDeviceID m_device = 0;
  int m_rate = 44100;
  std::array<Voice, 8> m_voices;  // guarded by the device lock
};

}  // namespace platform::sdl
