#include "platform/sdl/SoundDevice.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Log.h"
#include "platform/sdl/Window.h"

namespace platform::sdl {
namespace {

// The clip at the device's rate, with a few milliseconds of fade at both ends so that a clip
// cut short or starting off zero never clicks.
std::vector<float> prepare(const AudioClip& clip, int rate) {
  std::vector<float> out;
  if (clip.samples.empty() || clip.sampleRate <= 0) return out;
  // Source samples per output sample: a 22050 Hz clip on a 44100 Hz device gives 0.5, so 1000
  // samples become 2000.
  const double step = static_cast<double>(clip.sampleRate) / rate;
  const auto n = static_cast<std::size_t>(static_cast<double>(clip.samples.size()) / step);
  out.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    const double at = static_cast<double>(i) * step;
    const auto j = static_cast<std::size_t>(at);
    const float f = static_cast<float>(at - static_cast<double>(j));
    // Linear interpolation, heading to zero past the last sample. With a step of 0.5, output 3
    // lies at 1.5, halfway between samples 1 and 2.
    const float a = clip.samples[j], b = j + 1 < clip.samples.size() ? clip.samples[j + 1] : 0.0f;
    out[i] = a + (b - a) * f;
  }
  // A 400th of a second, 110 samples at 44100 Hz; the n / 2 cap keeps the two ramps from
  // overlapping in a very short clip.
  const std::size_t fade = std::min<std::size_t>(n / 2, static_cast<std::size_t>(rate / 400));
  for (std::size_t i = 0; i < fade; ++i) {
    const float g = static_cast<float>(i) / static_cast<float>(fade);
    out[i] *= g;
    out[n - 1 - i] *= g;
  }
  return out;
}

}  // namespace

std::unique_ptr<SoundDevice> SoundDevice::open() {
  std::unique_ptr<SoundDevice> device(new SoundDevice());
  device->m_audio = std::make_unique<SdlSubsystem>(SDL_INIT_AUDIO);
  if (!device->m_audio->ok()) return nullptr;
  SDL_AudioSpec want{}, have{};
  want.freq = 44100;
  want.format = AUDIO_F32SYS;
  want.channels = 1;
  want.samples = 512;  // about 12 ms: a landing sounds with the landing
  want.callback = &SoundDevice::mix;
  want.userdata = device.get();
  // Only the frequency may differ from the request, so mix can count on mono floats and prepare
  // absorbs the difference.
  device->m_device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (device->m_device == 0) return nullptr;
  device->m_rate = have.freq;
  // SDL opens devices paused, so the callback starts only here, after m_rate is set.
  SDL_PauseAudioDevice(device->m_device, 0);
  return device;
}

SoundDevice::~SoundDevice() {
  // Closing stops the callback before the voices it reads are destroyed.
  if (m_device != 0) SDL_CloseAudioDevice(m_device);
}

void SoundDevice::play(const AudioClip& clip) {
  // Counts muted plays too, and serves below as the age stamp of a voice.
  ++m_played;
  if (m_muted) return;
  std::vector<float> samples = prepare(clip, m_rate);
  if (samples.empty()) return;
  SDL_LockAudioDevice(m_device);
  // The first idle voice wins; with all eight busy, the one with the smallest stamp is cut off.
  Voice* voice = &m_voices[0];
  for (Voice& v : m_voices) {
    if (!v.active) {
      voice = &v;
      break;
    }
    if (v.started < voice->started) voice = &v;
  }
  voice->samples.swap(samples);
  voice->position = 0;
  voice->started = m_played;
  voice->active = true;
  SDL_UnlockAudioDevice(m_device);
  // The old samples are freed here, outside the lock.
}

void SoundDevice::mix(void* self, Uint8* stream, int length) {
  auto& device = *static_cast<SoundDevice*>(self);
  auto* out = reinterpret_cast<float*>(stream);
  const auto frames = static_cast<std::size_t>(length) / sizeof(float);
  std::fill(out, out + frames, 0.0f);
  for (Voice& v : device.m_voices) {
    if (!v.active) continue;
    const std::size_t n = std::min(frames, v.samples.size() - v.position);
    for (std::size_t i = 0; i < n; ++i) out[i] += v.samples[v.position + i];
    v.position += n;
    if (v.position >= v.samples.size()) v.active = false;
  }
  // Several clips at once stay within range without a hard edge.
  for (std::size_t i = 0; i < frames; ++i) out[i] = std::tanh(out[i]);
}

}  // namespace platform::sdl

namespace platform {

std::unique_ptr<SoundOutput> makeSoundOutput(bool mute) {
  // Opened muted too: the player may turn the sound on later in this launch.
  if (auto device = sdl::SoundDevice::open()) {
    device->setMuted(mute);
    Log::info("sound: " + std::to_string(device->sampleRate()) + " Hz" + (mute ? ", muted for this launch" : ""));
    return device;
  }
  Log::warning(std::string("sound: no audio device (") + SDL_GetError() + "); the game runs silent");
  return std::make_unique<SilentOutput>();
}

}  // namespace platform
