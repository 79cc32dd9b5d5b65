#include "app/scene/SoundClips.h"

#include <cmath>
#include <functional>
#include <string>

namespace {

constexpr int kRate = 44100;
constexpr double kTau = 6.283185307179586;

// A clip of the given length whose sample at time t (seconds) is voice(t), with a short fade-in
// and an exponential decay so that it starts and ends without clicks.
std::shared_ptr<platform::AudioClip> synth(std::string name, double seconds, double decay,
                                           const std::function<double(double)>& voice) {
  auto clip = std::make_shared<platform::AudioClip>();
  clip->name = std::move(name);
  clip->sampleRate = kRate;
  const int n = static_cast<int>(seconds * kRate);
  clip->samples.resize(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double fadeIn = std::min(1.0, t / 0.004);
    const double fadeOut = std::min(1.0, (seconds - t) / 0.01);
    const double envelope = fadeIn * fadeOut * std::exp(-decay * t);
    clip->samples[static_cast<std::size_t>(i)] = static_cast<float>(0.5 * envelope * voice(t));
  }
  return clip;
}

}  // namespace

std::shared_ptr<platform::AudioClip> makeJumpClip() {
  // A quick rising chirp, 420 to 980 Hz: the phase is the integral of the swept frequency.
  constexpr double len = 0.14, f0 = 420, f1 = 980;
  return synth("jump", len, 12, [](double t) { return std::sin(kTau * (f0 * t + (f1 - f0) * t * t / (2 * len))); });
}

std::shared_ptr<platform::AudioClip> makeLandClip() {
  // A soft low thump falling from 220 to 110 Hz.
  constexpr double len = 0.12, f0 = 220, f1 = 110;
  return synth("land", len, 30, [](double t) { return std::sin(kTau * (f0 * t + (f1 - f0) * t * t / (2 * len))); });
}

std::shared_ptr<platform::AudioClip> makeDiamondClip() {
  // Two bright tones, the second a fourth above, for the pick-up sparkle.
  constexpr double len = 0.2;
  return synth("diamond", len, 14, [](double t) {
    const double f = t < 0.07 ? 1318.5 : 1760.0;
    return 0.7 * std::sin(kTau * f * t) + 0.3 * std::sin(kTau * 2 * f * t);
  });
}

std::shared_ptr<platform::AudioClip> makeLossClip() {
  // A slow fall from 520 to 130 Hz with a little vibrato: the run is over.
  constexpr double len = 0.6, f0 = 520, f1 = 130;
  return synth("loss", len, 4, [](double t) {
    const double sweep = f0 * t + (f1 - f0) * t * t / (2 * len);
    return std::sin(kTau * sweep + 0.6 * std::sin(kTau * 7 * t));
  });
}

std::shared_ptr<platform::AudioClip> makeClickClip() {
  // A short dry tick for a button press.
  return synth("click", 0.04, 90, [](double t) { return std::sin(kTau * 1900 * t); });
}
