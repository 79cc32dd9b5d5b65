#include "app/tools/Replay.h"

#include <cstddef>
#include <memory>
#include <stdexcept>

#include "app/scene/GameScene.h"
#include "app/tools/GuestWorld.h"
#include "game/GameManager.h"
#include "game/UIManager.h"
#include "platform/Engine.h"
#include "platform/Events.h"

namespace app {
namespace {

// The replay's events in a file of their own (as --events writes them), for the replay's length.
class ReplayEvents {
 public:
  explicit ReplayEvents(const std::optional<std::string>& file) : m_open(file.has_value()) {
    if (file && !platform::Events::open(*file)) throw std::runtime_error("cannot write events file '" + *file + "'");
  }
  ~ReplayEvents() {
    if (m_open) platform::Events::close();
  }
  ReplayEvents(const ReplayEvents&) = delete;
  ReplayEvents& operator=(const ReplayEvents&) = delete;

 private:
  bool m_open;
};

// The moves other than releases, as the controls and the ad manager make them.
void play(RunRecord::Move move) {
  switch (move) {
    case RunRecord::Move::Restart:
      UIManager::Instance->RestartGame();
      break;
    case RunRecord::Move::ContinueDiamond:
    case RunRecord::Move::ContinueVideo:
      GameManager::Instance->ContinuePaid(move);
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
  const ReplayEvents events(eventsFile);
  // Its own world: no service (every job's request goes nowhere at once), no ad fill (no video holds
  // the game: the record counts game ticks alone), a store that is never written, and whatever was
  // current before given back as it was.
  GuestWorld world;
  ReplayResult result;
  world.inside([&] {
    platform::Engine& engine = world.engine();
    // Nothing is drawn: what only draws does not run (a third of a replay's time went into colours).
    for (platform::GameObject* o : buildGame(engine).decorations) o->setActive(false);
    engine.markSceneLoaded();
    if (!GameManager::Instance || !UIManager::Instance) throw std::logic_error("the scene has no game manager");
    GameManager::Instance->replaySeed = record.seed;
    engine.tick();
    const ReplayDriver driver(engine, record);
    while (!driver.done()) engine.tick();
    result = {driver.height(), record.lastTick + 1};
  });
  return result;
}

}  // namespace app
