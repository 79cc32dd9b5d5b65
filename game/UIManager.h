#pragma once
// Shows and hides the menus and panels and holds the three on-screen texts. The operations that
// start, continue or restart a run hand over to GameManager after switching panels.
#include <memory>
#include <string>

#include "platform/Assets.h"
#include "platform/Scene.h"
#include "platform/Sound.h"
#include "platform/Ui.h"

class UIManager : public platform::Component {
 public:
  // The one instance; set when the component wakes, cleared when it goes.
  static UIManager* Instance;

  ~UIManager() override;

  // Set by the scene.
  platform::GameObject* MainMenu = nullptr;
  platform::GameObject* RestartMenu = nullptr;
  platform::GameObject* DiamondContinuePanel = nullptr;
  platform::GameObject* ADContinuePanel = nullptr;
  platform::Text* currentText = nullptr;
  platform::Text* highScoreText = nullptr;
  platform::Text* diamondText = nullptr;
  // The loss panel's height, best and "New best!" mark, and the HUD's moment when a run passes
  // the best; all may be missing (tests build bare scenes).
  platform::Text* lossHeightText = nullptr;
  platform::Text* lossBestText = nullptr;
  platform::GameObject* lossNewBest = nullptr;
  platform::GameObject* newBestCheer = nullptr;
  // Played when a run is lost; may be missing.
  std::shared_ptr<platform::AudioClip> lossClip;
  const platform::ObjectTemplate* rankPanelPrefab = nullptr;

  void awake() override;
  void start() override;
  void update() override;

  void StartGame();
  void ContinueGame();
  void RestartGame();
  void OnPlayerDead();
  void OpenDiamondContinuePanel();
  void CloseDiamondContinuePanelWithNo();
  void CloseDiamondContinueWithYes();
  void OpenADContinuePanel();
  void CloseADContinuePanelWithYes();
  void CloseADContinuePanelWithNo();
  // myIndex: the player's own 1-based place in the rows, or -1.
  void OpenRankPanel(int myIndex);
  void CloseRankPanel();

  // Every writer of the diamond text goes through here, so the change is also reported as an event.
  void ShowDiamonds(const std::string& text);
  // A landing set the run's height to score.
  void ShowLanding(int score);

  // Read by tests and tools.
  platform::GameObject* openRankPanel() const { return rankPanel.get(); }
  bool played() const { return hasPlayed; }

 private:
  void OnStart();
  void OnPlaying();
  // A new run (not a continued one): the height starts again and the best to beat is read.
  void BeginRun();
  // Shows or hides a menu, reporting a change as a "menu" event.
  static void Show(platform::GameObject* menu, bool shown);

  platform::ObjectRef rankPanel;
  int m_diamondsToken = 0;  // the subscription to DiamondCount::Changed
  bool hasPlayed = false;
  int m_runHeight = 0;
  int m_bestBeforeRun = 0;
  bool m_cheered = false;
  int m_cheerTicks = 0;
};
