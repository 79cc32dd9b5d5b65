/*
 * Carries a session from the account jobs through start, landings, loss, continue and restart.
 * UpdateHighScore reads the landed planet from activeStella and turns its height into the score,
 * the best and, for a high enough landing, another planet. Moves are noted in runRecorder before
 * the world changes, so that a replay can repeat them. UIManager::Instance must exist before a
 * landing, a loss or a continue, since it is used there without a check.
 */
#include "game/GameManager.h"

#include <cmath>
#include <memory>
#include <optional>
#include <string>

#include "ads/AdManager.h"
#include "game/CourseGenerator.h"
#include "game/UIManager.h"
#include "online/DiamondCount.h"
#include "online/GetTopTenTask.h"
#include "online/GetUserTask.h"
#include "online/LoginTask.h"
#include "online/RegisterTask.h"
#include "online/HighScore.h"
#include "platform/Camera.h"
#include "platform/Engine.h"
#include "platform/Events.h"
#include "platform/storage/Prefs.h"
#include "playfield/CameraView.h"
#include "playfield/DiamondSpawner.h"
#include "playfield/Stella.h"
#include "playfield/StellaSpawner.h"
#include "playfield/circleBall.h"
#include "tasks/TaskQueue.h"

GameManager* GameManager::Instance = nullptr;

namespace {
constexpr int kGeneratorsPerRun = 3;
constexpr float kNewPlanetAbove = 10;  // a landing this much above the last asks for one more planet
constexpr float kContinueAbove = 10;   // a continued ball starts this far above the planet's disc
const platform::Vec3 kCameraHome{0, 0, -10};
}  // namespace

GameManager::~GameManager() {
  // Clears the pointer only while it is still this object's, so a later instance that has taken
  // over stays registered.
  if (Instance == this) Instance = nullptr;
}

void GameManager::awake() {
  Instance = this;
  gameObject().markSurviveSceneChange();
}

void GameManager::start() {
  if (!spectator()) LoginProcess();
  Init();
}

void GameManager::LoginProcess() {
  const std::string userId = platform::Prefs::current().getString("USERID", "");
  // No stored id means this install has not registered yet. RegisterCallback then queues the two
  // jobs below, so they are not queued twice.
  if (userId.empty()) {
    // Login and the record read follow from the registration's reply.
    HTTPTaskQueue::TaskQueue::Default().AddTask(
        std::make_unique<HTTPTaskQueue::RegisterTask>([this](bool ok) { RegisterCallback(ok); }));
    return;
  }
  HTTPTaskQueue::TaskQueue::Default().AddTask(std::make_unique<HTTPTaskQueue::LoginTask>());
  HTTPTaskQueue::TaskQueue::Default().AddTask(std::make_unique<HTTPTaskQueue::GetUserTask>());
}

void GameManager::RegisterCallback(bool /*success*/) {
  // Whatever the registration reported, log in and read the record.
  HTTPTaskQueue::TaskQueue::Default().AddTask(std::make_unique<HTTPTaskQueue::LoginTask>());
  HTTPTaskQueue::TaskQueue::Default().AddTask(std::make_unique<HTTPTaskQueue::GetUserTask>());
}

void GameManager::Init() {
  stellaRoot = gameObject().scene().find("stellaRoot");
  stellaPrefab = engine().assets().loadTemplate("Prefabs/stellaPrefab");
  diamondPrefab = engine().assets().loadTemplate("Prefabs/diamond");
}

platform::Routine GameManager::GenerateNextOne() { return CourseGenerator(*this); }

void GameManager::StartGame() {
  // Seeds the simulation on the session's first start, so it has to come before the course is
  // generated. On a restart the record is already open and the call changes nothing.
  runRecorder.started(replaySeed);
  player->setActive(true);
  platform::GameObject& first = StellaSpawner::Instance().Add();
  first.localPosition = {0, 0, 0};
  // The generators build on m_lastOne, so it must name the first planet before they run. The first
  // planet is not counted in m_stellaIndex.
  m_lastOne = first.ref();
  for (int i = 0; i < kGeneratorsPerRun; ++i) startRoutine(GenerateNextOne());
  isPlaying = true;
  platform::Events::emit(platform::EventRecord("run-started"));
}

void GameManager::PlayerIsDead() {
  isPlaying = false;
  platform::Events::emit(platform::EventRecord("loss").integer("score", m_currentScore));
  UIManager::Instance->OnPlayerDead();
}

// Reads the height from activeStella and returns without any change when no planet has been landed
// on. The best is settled first, then the request for another planet, and last the score, since
// the request compares against the previous score.
void GameManager::UpdateHighScore() {
  int best = HighScore::Stored();
  const platform::GameObject* landed = activeStella.get();
  if (!landed) return;
  const float y = landed->localPosition.y;
  if (y > static_cast<float>(best)) {
    // Rounding up keeps the stored best at or above the height reached: 212.3 stores 213, and a
    // later landing at 212.8 does not count as a new best.
    best = static_cast<int>(std::ceil(y));
    if (spectator()) {
      // A watched run's best is the watched player's: shown, never kept for the player or sent.
      platform::Prefs::current().setInt("HIGHSCORE", best);
    } else {
      // The proof of the best goes with it: the session's runs up to this landing, sent once the
      // service holds the score.
      std::string run = runRecorder.encodedUpToNow();
      // An empty text means the recorder is not recording or is past its bound; the best is then
      // raised without a record.
      HighScore::Raise(best, run.empty() ? std::nullopt : std::optional<std::string>(std::move(run)));
    }
  }
  // Must come before the score is overwritten. With a last score of 200, a landing at 210 gives
  // 200 and asks for nothing, while 210.5 gives 201 and starts a generator. Landing again on the
  // same planet adds none.
  if (static_cast<int>(std::ceil(y - kNewPlanetAbove)) > m_currentScore) startRoutine(GenerateNextOne());
  // The score follows the latest landing, so it drops when the ball lands lower than before.
  m_currentScore = static_cast<int>(std::ceil(y));
  runRecorder.landed(m_currentScore);
  platform::Events::emit(platform::EventRecord("landing").num("y", y).integer("score", m_currentScore));
  UIManager::Instance->currentText->text = std::to_string(m_currentScore) + " m";
  UIManager::Instance->highScoreText->text = std::to_string(best) + " m";
  UIManager::Instance->ShowLanding(m_currentScore);
}

void GameManager::OnClickContinue() {
  if (platform::Prefs::current().getInt("DIAMOND", 0) >= 1)
    UIManager::Instance->OpenDiamondContinuePanel();
  else
    UIManager::Instance->OpenADContinuePanel();
}

void GameManager::ContinueWithDiamond() {
  int count = platform::Prefs::current().getInt("DIAMOND", 0);
  // The count is read again here rather than relied on from when the panel opened; without a
  // diamond the player goes back to the restart menu.
  if (count < 1) {
    UIManager::Instance->CloseDiamondContinuePanelWithNo();
    return;
  }
  DiamondCount::Change(count - 1);
  ContinuePaid(RunRecord::Move::ContinueDiamond);
}

void GameManager::ContinuePaid(RunRecord::Move how) {
  const bool diamond = how == RunRecord::Move::ContinueDiamond;
  // Recorded before ContinueGame moves the ball, at the tick whose steps the move first reaches.
  runRecorder.moved(how);
  platform::Events::emit(platform::EventRecord("continue").str("how", diamond ? "diamond" : "video"));
  ContinueGame();
  if (diamond)
    UIManager::Instance->CloseDiamondContinueWithYes();
  else
    UIManager::Instance->CloseADContinuePanelWithYes();
}

void GameManager::ContinueWithAD() {
  // AdManager continues the run when the video finishes.
  if (AdManager::Instance) AdManager::Instance->PlayRewardedAd();
}

void GameManager::ContinueGame() {
  if (const platform::GameObject* planet = activeStella.get()) {
    const auto* stella = planet->getComponent<Stella>();
    const float s = stella ? stella->size : 0.0f;
    const platform::Vec3 p = planet->localPosition;
    // Half the size lifts the ball from the centre to the disc's edge: a planet at y 300 with size
    // 80 puts it at 300 + 40 + 10 = 350.
    player->localPosition = {p.x, p.y + s * 0.5f + kContinueAbove, 0};
  } else {
    // Lost before the first landing: start again over the planet at the origin.
    player->localPosition = kRestartPosition;
  }
  // The speed of the lost fall must not carry over into the continued flight.
  if (auto* ball = player->getComponent<circleBall>()) ball->velocity = {0, 0};
  isPlaying = true;
}

void GameManager::OpenRankPanel() {
  // The panel opens when the job's reply has been read.
  HTTPTaskQueue::TaskQueue::Default().AddTask(std::make_unique<HTTPTaskQueue::GetTopTenTask>());
}

void GameManager::Restart() {
  // Goes into the same record as the runs before it, because StartGame does not open a new one
  // after the first start.
  runRecorder.moved(RunRecord::Move::Restart);
  platform::Events::emit(platform::EventRecord("restart"));
  Reset();
  StartGame();
}

// Puts ball, camera and course back to the state StartGame expects. m_lastOne is left alone, as
// StartGame sets it anew before the generators use it.
void GameManager::Reset() {
  m_stellaIndex = 0;
  player->localPosition = kRestartPosition;
  if (auto* ball = player->getComponent<circleBall>()) ball->velocity = {0, 0};
  if (auto* camera = platform::Camera::main(gameObject().scene())) camera->gameObject().setWorldPosition(kCameraHome);
  activeStella.reset();
  if (CameraView::Instance) CameraView::Instance->FindLowerCorners();
  StellaSpawner::Instance().Clean();
  DiamondSpawner::Instance().Clean();
}

void GameManager::QuitGame() { engine().quit(); }
