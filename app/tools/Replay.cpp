#include "app/tools/Replay.h"

#include <cstddef>
#include <memory>
#include <stdexcept>

#include "app/scene/GameScene.h"
#include "game/GameManager.h"
#include "game/UIManager.h"
#include "platform/Engine.h"
#include "platform/Events.h"
#include "platform/core/Config.h"
#include "platform/storage/Prefs.h"

namespace app {
namespace {

// Makes current what the game reads, for the replay's length: a configuration with no service (every
// job's request goes nowhere at once) and no ad fill (no video holds the game: the record counts
// game ticks alone), and a preference store that is never written.
class ReplayWorld {
 public:
  explicit ReplayWorld(const std::optional<std::string>& eventsFile) : m_prefs("") {
    platform::Config::setCurrent(platform::Config::fromText("[ads]\nfill_rate = 0\n", "ORBIT_HOP_REPLAY_UNUSED_"));
    platform::Prefs::setCurrent(&m_prefs);
    if (eventsFile && !platform::Events::open(*eventsFile))
      throw std::runtime_error("cannot write events file '" + *eventsFile + "'");
    m_events = eventsFile.has_value();
  }
  ~ReplayWorld() {
    if (m_events) platform::Events::close();
    platform::Prefs::setCurrent(nullptr);
  }
  ReplayWorld(const ReplayWorld&) = delete;
  ReplayWorld& operator=(const ReplayWorld&) = delete;

 private:
  platform::Prefs m_prefs;
  bool m_events = false;
};

// The moves other than releases, as the controls and the ad manager make them.
void play(RunRecord::Move move) {
  GameManager& gm = *GameManager::Instance;
  UIManager& ui = *UIManager::Instance;
  switch (move) {
    case RunRecord::Move::Restart:
      ui.RestartGame();
      break;
    case RunRecord::Move::ContinueDiamond:
      gm.runRecorder.moved(move);
      platform::Events::emit(platform::EventRecord("continue").str("how", "diamond"));
      gm.ContinueGame();
      ui.CloseDiamondContinueWithYes();
      break;
    case RunRecord::Move::ContinueVideo:
      gm.runRecorder.moved(move);
      platform::Events::emit(platform::EventRecord("continue").str("how", "video"));
      gm.ContinueGame();
      ui.CloseADContinuePanelWithYes();
      break;
    case RunRecord::Move::Release:
      break;
  }
}

}  // namespace

// The scene's components start in the first tick; the first start comes in the second, as the
// earliest press of a person's does. Nothing holds the game in a replay (no video plays, no pause is
// asked), so the record's tick k is the engine's game tick k + 2.
constexpr std::uint64_t kFirstTick = 2;

ReplayDriver::ReplayDriver(platform::Engine& engine, const RunRecord& record) : m_engine(engine), m_record(record) {
  const auto& steps = m_record.steps;
  const auto queueTapsOf = [this, &steps](std::uint64_t recordTick) {
    for (; m_nextTap < steps.size() && steps[m_nextTap].tick <= recordTick; ++m_nextTap)
      if (steps[m_nextTap].move == RunRecord::Move::Release) m_engine.input().queueTap();
  };
  m_inputStep = engine.addInputStep([this, &steps] {
    const std::uint64_t recordTick = m_engine.gameTickCount() - kFirstTick;
    if (recordTick == 0) UIManager::Instance->StartGame();
    for (; m_nextMove < steps.size() && steps[m_nextMove].tick <= recordTick; ++m_nextMove) play(steps[m_nextMove].move);
  });
  // After the draw of tick n come the taps of the tick that follows.
  m_afterDraw = engine.addAfterDraw([queueTapsOf](std::uint64_t tick) { queueTapsOf(tick + 1 - kFirstTick); });
  queueTapsOf(m_engine.gameTickCount() + 1 - kFirstTick);
}

ReplayDriver::~ReplayDriver() {
  m_engine.removeInputStep(m_inputStep);
  m_engine.removeAfterDraw(m_afterDraw);
}

bool ReplayDriver::done() const { return m_engine.gameTickCount() >= kFirstTick + m_record.lastTick; }

int ReplayDriver::height() const { return GameManager::Instance ? GameManager::Instance->runRecorder.bestLanding() : -1; }

ReplayResult replayRecord(const RunRecord& record, const std::optional<std::string>& eventsFile) {
  const ReplayWorld world(eventsFile);
  platform::Engine engine;
  // Nothing is drawn: what only draws does not run (a third of a replay's time went into colours).
  for (platform::GameObject* o : buildGame(engine).decorations) o->setActive(false);
  engine.markSceneLoaded();
  if (!GameManager::Instance || !UIManager::Instance) throw std::logic_error("the scene has no game manager");
  GameManager::Instance->replaySeed = record.seed;
  GameManager::Instance->spectator = true;
  engine.tick();
  const ReplayDriver driver(engine, record);
  while (!driver.done()) engine.tick();
  return {driver.height(), record.lastTick + 1};
}

}  // namespace app
