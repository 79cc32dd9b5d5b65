#pragma once
// The rewarded-video ad SDK. No real ad network is reachable, so this is our own stand-in with the
// shape of one: initialise with an application id, load a placement, ask whether an ad is
// available, play it; the initialised, ad-playable and ad-finished events are delivered on the
// main thread from the engine's pump step. Every delay counts game ticks, so a headless run is
// not slowed by it. Playing shows a house video over the game, made of scene objects: a canvas
// with a backdrop, an animated card with a countdown in seconds, a skip control ("ad-skip") that
// appears after a while and a call-to-action control ("ad-cta").
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/Engine.h"
#include "platform/core/Config.h"

namespace platform {

// What the ad-finished event says about a video that has ended.
struct AdFinishReport {
  bool completed = false;  // watched to its end
  bool clicked = false;    // the call to action was pressed while it played
};

// How the stand-in network behaves: the [ads] table of the configuration.
struct AdSettings {
  std::int64_t fillDelayMs = 1500;  // from a load (or a missed fill) to the next fill attempt
  double fillRate = 1.0;            // chance that an attempt fills; 0 never fills, 1 always does
  double videoSeconds = 15;         // length of the house video
  double skipAfterSeconds = 5;      // when the skip control appears (never if >= the length)

  // Reads ads.fill_delay_ms, ads.fill_rate, ads.video_seconds and ads.skip_after_seconds. A value
  // that is missing keeps its default; one that is unreadable or out of range is logged and
  // replaced by its default or clamped.
  static AdSettings fromConfig(const Config& config);
};

class Ads {
 public:
  using InitialisedHandler = std::function<void()>;
  using PlayableHandler = std::function<void(const std::string& placement, bool playable)>;
  using FinishedHandler = std::function<void(const std::string& placement, const AdFinishReport& report)>;

  explicit Ads(Engine& engine, AdSettings settings);
  // The current engine and the current configuration's settings.
  Ads();
  ~Ads();
  Ads(const Ads&) = delete;
  Ads& operator=(const Ads&) = delete;

  // The initialised event follows on the next pump; an empty id leaves the SDK uninitialised.
  void initialise(const std::string& appId);
  bool initialised() const;

  // Handlers are called in the order they were subscribed, for the life of this object.
  void subscribeInitialised(InitialisedHandler handler);
  void subscribeAdFinished(FinishedHandler handler);
  void subscribeAdPlayable(PlayableHandler handler);

  // Starts fetching an ad for the placement; ad-playable (true) follows once one has filled.
  // Ignored before initialisation. A fetch that finds no fill tries again after the fill delay.
  void load(const std::string& placement);
  bool isAdAvailable(const std::string& placement) const;
  // Shows the placement's ad full screen and uses it up (ad-playable false follows); ad-finished
  // follows when it ends. Ignored, with a log line, if it is not available or a video is showing.
  // The game is held still while it shows; once it has ended the next one is fetched.
  void play(const std::string& placement);

  // The house video now on screen, if any (its root object carries the Canvas).
  bool showing() const;
  GameObject* videoObject() const;
  const AdSettings& settings() const;

  struct State;

 private:
  std::shared_ptr<State> m_state;
};

}  // namespace platform
