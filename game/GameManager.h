#pragma once
// Drives play: queues the account jobs at launch, starts a run, turns each landing into the score,
// the stored high score and the request for another planet, ends a lost run, continues it with a
// diamond or a video, restarts, asks for the leaderboard and quits.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "game/RunRecorder.h"
#include "platform/Assets.h"
#include "platform/Routine.h"
#include "platform/Scene.h"

class GameManager : public platform::Component {
 public:
  // The one instance; set when the component wakes, cleared when it goes.
  static GameManager* Instance;
  // Where the ball starts a run, the first as every restarted one: above the first planet.
  static constexpr platform::Vec3 kRestartPosition{0, 100, 0};

  GameManager() = default;
  ~GameManager() override;

  const platform::ObjectTemplate* stellaPrefab = nullptr;
  const platform::ObjectTemplate* diamondPrefab = nullptr;
  platform::GameObject* stellaRoot = nullptr;
  bool isPlaying = false;
  // Leaderboard rows in rank order: player name, score text. One row per record, duplicates kept.
  std::vector<std::pair<std::string, std::string>> rankDic;
  // Whether rankDic holds the service's answer (possibly no rows at all) rather than nothing for
  // want of one: the panel tells "no scores yet" from "offline" by it.
  bool rankDicAnswered = false;
  // Beside each row: the record id of the player whose run can be watched, or "" (none stored).
  std::vector<std::string> rankWatch;
  platform::ObjectRef activeStella;
  // The ball; set by the scene.
  platform::GameObject* player = nullptr;
  // The session's runs as played; a replay sets the seed its first start uses.
  RunRecorder runRecorder;
  std::optional<std::uint64_t> replaySeed;
  // A world that replays a run (someone else's, watched from the leaderboard, or one being verified):
  // it plays as the game does, but nothing of it reaches the player's account (no login, no upload).
  bool spectator() const { return replaySeed.has_value(); }

  void awake() override;
  void start() override;

  void StartGame();
  void PlayerIsDead();
  void UpdateHighScore();
  void OnClickContinue();
  void ContinueWithDiamond();
  void ContinueWithAD();
  void ContinueGame();
  // A continue that has been paid for (a diamond spent, a video watched): recorded, reported, the ball
  // back above its planet and the panel that offered it closed. The one path of the game, the ad manager
  // and a replay.
  void ContinuePaid(RunRecord::Move how);
  void OpenRankPanel();
  void Restart();
  void QuitGame();

  // Read by tests and tools.
  int currentScore() const { return m_currentScore; }
  int stellaIndex() const { return m_stellaIndex; }
  platform::GameObject* lastOne() const { return m_lastOne.get(); }

 private:
  friend platform::Routine CourseGenerator(GameManager& owner);

  void LoginProcess();
  void RegisterCallback(bool success);
  void Init();
  // One course-generator routine bound to this manager, not yet running.
  platform::Routine GenerateNextOne();
  void Reset();

  platform::ObjectRef m_lastOne;
  int m_stellaIndex = 0;
  int m_currentScore = 0;
};
