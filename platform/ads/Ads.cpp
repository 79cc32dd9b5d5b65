#include "platform/ads/Ads.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <map>
#include <optional>
#include <vector>

#include "platform/Events.h"
#include "platform/Random.h"
#include "platform/ads/AdVideo.h"
#include "platform/core/Log.h"

namespace platform {
namespace {

// The type of the fallback picks the reader: std::int64_t goes through integer, anything else
// through number. A malformed value costs only a warning, so a bad setting cannot stop the program
// from starting ads.
template <class T>
T readSetting(const Config& config, const std::string& key, T fallback) {
  try {
    if constexpr (std::is_same_v<T, std::int64_t>)
      return config.integer(key, fallback);
    else
      return config.number(key, fallback);
  } catch (const ConfigError& e) {
    Log::warning(std::string("ads: ") + e.what() + "; using the default");
    return fallback;
  }
}

// The limits themselves are allowed. A fill rate of 1.5 with limits 0 and 1 is logged and becomes
// 1.
template <class T>
T clampSetting(const std::string& key, T value, T low, T high) {
  if (value >= low && value <= high) return value;
  const T clamped = std::clamp(value, low, high);
  Log::warning("ads: " + key + " out of range; using " + std::to_string(clamped));
  return clamped;
}

// Rounds to the nearest tick: 0.1 s at 60 fps is 6 ticks, but at 4 fps it is 0, so a caller that
// needs at least one tick must ensure it.
int secondsToTicks(double seconds, int fps) { return static_cast<int>(std::lround(seconds * fps)); }

}  // namespace

AdSettings AdSettings::fromConfig(const Config& config) {
  AdSettings s;
  // The type is spelled out because the int limits would otherwise clash with the std::int64_t
  // value when T is deduced.
  s.fillDelayMs = clampSetting<std::int64_t>("ads.fill_delay_ms",
                                             readSetting(config, "ads.fill_delay_ms", s.fillDelayMs), 0, 3'600'000);
  s.fillRate = clampSetting("ads.fill_rate", readSetting(config, "ads.fill_rate", s.fillRate), 0.0, 1.0);
  s.videoSeconds = clampSetting("ads.video_seconds", readSetting(config, "ads.video_seconds", s.videoSeconds),
                                0.1, 600.0);
  s.skipAfterSeconds = clampSetting("ads.skip_after_seconds",
                                    readSetting(config, "ads.skip_after_seconds", s.skipAfterSeconds), 0.0, 600.0);
  return s;
}

struct Ads::State {
  Engine& engine;
  AdSettings settings;
  int pumpId = 0;

  enum class Init { No, Pending, Done } init = Init::No;
  std::vector<InitialisedHandler> onInitialised;
  std::vector<FinishedHandler> onFinished;
  std::vector<PlayableHandler> onPlayable;

  // A placement is idle (neither field set), fetching (fillAt set) or ready. The two are not set
  // together: load and finish start a fetch only from idle, and a fill clears fillAt as it sets
  // ready.
  struct Placement {
    bool ready = false;
    std::optional<std::uint64_t> fillAt;  // tick of the next fill attempt while fetching
  };
  std::map<std::string, Placement> placements;
  std::deque<std::function<void()>> deliveries;  // events waiting for the next pump

  // The controls' callbacks only set clicked and skipped here; stepVideo and finish act on them at
  // a later pump.
  struct Playing {
    std::string placement;
    std::uint64_t startTick;
    int lengthTicks;
    bool clicked = false;
    bool skipped = false;
    std::unique_ptr<AdVideo> video;
  };
  std::optional<Playing> playing;

  State(Engine& e, AdSettings s) : engine(e), settings(s) {}

  // Rounds up, so a short delay is not lost: 10 ms at 60 fps gives (600 + 999) / 1000 = 1 tick,
  // and 1500 ms gives 90.
  std::uint64_t fillDelayTicks() const {
    const auto fps = static_cast<std::int64_t>(engine.targetFrameRate());
    return static_cast<std::uint64_t>((settings.fillDelayMs * fps + 999) / 1000);
  }

  // Draws (from the generator for draws outside the simulation) only when the outcome is in doubt,
  // so that the usual settings (never or always) leave those draws as they would be without ads.
  bool fills() const {
    if (settings.fillRate <= 0) return false;
    if (settings.fillRate >= 1) return true;
    return Random::outsideRange(0.0f, 1.0f) < static_cast<float>(settings.fillRate);
  }

  void emitPlayable(const std::string& placement, bool playable) {
    Events::emit(EventRecord("ad").str("what", "playable").str("placement", placement).boolean("playable", playable));
    for (std::size_t i = 0; i < onPlayable.size(); ++i) onPlayable[i](placement, playable);
  }

  void pump() {
    // Each delivery is taken off the queue before it runs, since its handlers may queue more by
    // calling play; those run in this same loop.
    while (!deliveries.empty()) {
      auto deliver = std::move(deliveries.front());
      deliveries.pop_front();
      deliver();
    }
    if (init == Init::Pending) {
      // Set before the handlers run, so that a load made from one of them is accepted. With a zero
      // fill delay it can even fill in this pump, as fillDue comes next.
      init = Init::Done;
      Log::info("ads: initialised");
      Events::emit(EventRecord("ad").str("what", "initialised"));
      for (std::size_t i = 0; i < onInitialised.size(); ++i) onInitialised[i]();
    }
    fillDue();
    stepVideo();
  }

  void fillDue() {
    const std::uint64_t now = engine.tickCount();
    // The due ids are gathered first because a playable handler may call load and add to the map,
    // which must not alter a walk in progress.
    std::vector<std::string> due;
    for (const auto& [id, p] : placements)
      if (p.fillAt && *p.fillAt <= now) due.push_back(id);
    for (const std::string& id : due) {
      Placement& p = placements[id];
      if (fills()) {
        p.fillAt.reset();
        // The placement must be ready before the event goes out, so that a handler can call play
        // straight away.
        p.ready = true;
        Log::info("ads: placement " + id + " is ready");
        emitPlayable(id, true);
      } else {
        // At least one tick ahead, even when the fill delay is 0.
        p.fillAt = now + std::max<std::uint64_t>(1, fillDelayTicks());
        Log::info("ads: no fill for placement " + id);
      }
    }
  }

  void stepVideo() {
    if (!playing) return;
    const auto elapsed = static_cast<int>(engine.tickCount() - playing->startTick);
    // A skip wins over the end of the video: if both fall in the same tick, the report says it was
    // not completed.
    if (playing->skipped || elapsed >= playing->lengthTicks) {
      finish(!playing->skipped);
      return;
    }
    playing->video->show(elapsed);
  }

  void finish(bool completed) {
    // The placement and the report are copied out because the reset below destroys what they come
    // from.
    const std::string placement = playing->placement;
    const AdFinishReport report{completed, playing->clicked};
    playing.reset();  // the video leaves the screen before anyone hears that it ended
    // Released before the finished handlers run: one of them may play another ready ad, and a
    // release after that would undo the new video's hold.
    engine.setHold(Engine::Hold::Video, false);
    // As a real network does, the next video for the placement is fetched once one has been shown.
    Placement& used = placements[placement];
    // A load made during the video may already have started a fetch or filled the placement; that
    // one is kept.
    if (!used.ready && !used.fillAt) used.fillAt = engine.tickCount() + fillDelayTicks();
    Log::info("ads: placement " + placement + " finished (" + (completed ? "completed" : "skipped") +
              (report.clicked ? ", clicked)" : ")"));
    Events::emit(EventRecord("ad")
                     .str("what", "finished")
                     .str("placement", placement)
                     .boolean("completed", report.completed)
                     .boolean("clicked", report.clicked));
    for (std::size_t i = 0; i < onFinished.size(); ++i) onFinished[i](placement, report);
  }
};

Ads::Ads(Engine& engine, AdSettings settings) : m_state(std::make_shared<State>(engine, settings)) {
  // The pump holds a plain pointer and does not keep the State alive, so the destructor must
  // remove the pump before the State goes.
  State* s = m_state.get();
  m_state->pumpId = engine.addPump([s] { s->pump(); });
}

Ads::Ads() : Ads(Engine::current(), AdSettings::fromConfig(Config::current())) {}

Ads::~Ads() {
  m_state->engine.removePump(m_state->pumpId);
  // A video still showing leaves the screen with us; AdVideo skips objects the scene already freed.
  m_state->playing.reset();
  // Without this, destroying the object in mid-video would leave the game held.
  m_state->engine.setHold(Engine::Hold::Video, false);
}

// Only the first call with an id counts. An empty id leaves the state at No, so a later call can
// still succeed.
void Ads::initialise(const std::string& appId) {
  if (m_state->init != State::Init::No) return;
  if (appId.empty()) {
    Log::warning("ads: no application id; the SDK stays uninitialised and no ad will be ready");
    return;
  }
  Log::info("ads: initialising with application id " + appId);
  m_state->init = State::Init::Pending;
}

bool Ads::initialised() const { return m_state->init == State::Init::Done; }

void Ads::subscribeInitialised(InitialisedHandler handler) { m_state->onInitialised.push_back(std::move(handler)); }
void Ads::subscribeAdFinished(FinishedHandler handler) { m_state->onFinished.push_back(std::move(handler)); }
void Ads::subscribeAdPlayable(PlayableHandler handler) { m_state->onPlayable.push_back(std::move(handler)); }

void Ads::load(const std::string& placement) {
  // Still true between initialise and the next pump. The request is dropped, not queued, so it has
  // to be made again.
  if (!initialised()) {
    Log::warning("ads: load of '" + placement + "' before the SDK is initialised; ignored");
    return;
  }
  if (placement.empty()) {
    Log::warning("ads: load of an empty placement id; ignored");
    return;
  }
  State::Placement& p = m_state->placements[placement];
  if (p.ready || p.fillAt) return;  // already there or on its way
  p.fillAt = m_state->engine.tickCount() + m_state->fillDelayTicks();
}

bool Ads::isAdAvailable(const std::string& placement) const {
  // A look-up with find, so that asking about an unknown placement does not create an entry for
  // it.
  const auto it = m_state->placements.find(placement);
  return it != m_state->placements.end() && it->second.ready;
}

void Ads::play(const std::string& placement) {
  State& s = *m_state;
  if (s.playing) {
    Log::warning("ads: play of " + placement + " while " + s.playing->placement + " is showing; ignored");
    return;
  }
  if (!isAdAvailable(placement)) {
    Log::warning("ads: play of " + placement + " with no ad ready; ignored");
    return;
  }
  // The ad is used up at once, so isAdAvailable turns false here, while the playable event waits
  // for the next pump.
  s.placements[placement].ready = false;
  const int fps = s.engine.targetFrameRate();
  const int length = std::max(1, secondsToTicks(s.settings.videoSeconds, fps));
  const int skipAfter = secondsToTicks(s.settings.skipAfterSeconds, fps);
  // The scene's controls hold these callbacks, so a weak pointer keeps them from prolonging the
  // State's life, and a press after it has gone does nothing.
  const std::weak_ptr<State> weak = m_state;
  auto onSkip = [weak] {
    // Only a flag: ending the video here would tear down the control whose press is being handled.
    if (const auto st = weak.lock(); st && st->playing) st->playing->skipped = true;
  };
  auto onCta = [weak] {
    const auto st = weak.lock();
    if (!st || !st->playing) return;
    // Further presses are not logged again. The video plays on, and the click is told in the
    // finish report.
    if (!st->playing->clicked) Log::info("ads: call to action of the house video taken");
    st->playing->clicked = true;
    st->playing->video->markClicked();
  };
  s.playing.emplace(State::Playing{placement, s.engine.tickCount(), length, false, false,
                                   std::make_unique<AdVideo>(s.engine.scene(), placement, length, skipAfter, fps,
                                                             std::move(onSkip), std::move(onCta))});
  // A full-screen video holds the whole game still until it ends, as the app would be in the
  // background on a phone: no run may go on (or be lost) beneath it.
  s.engine.setHold(Engine::Hold::Video, true);
  Log::info("ads: playing placement " + placement);
  Events::emit(EventRecord("ad").str("what", "play").str("placement", placement));
  // A plain pointer is enough as the queue belongs to the State itself; a shared one would make a
  // cycle that keeps it alive.
  State* raw = m_state.get();
  s.deliveries.push_back([raw, placement] { raw->emitPlayable(placement, false); });
}

bool Ads::showing() const { return m_state->playing.has_value(); }

GameObject* Ads::videoObject() const { return m_state->playing ? m_state->playing->video->root() : nullptr; }

const AdSettings& Ads::settings() const { return m_state->settings; }

}  // namespace platform
