#pragma once
// Shows and hides the menus and panels and holds the three on-screen texts. The operations that
// start, continue or restart a run hand over to GameManager after switching panels.
#include <string>

#include "platform/Assets.h"
#include "platform/Scene.h"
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
  const platform::ObjectTemplate* rankPanelPrefab = nullptr;

  void awake() override;
  void start() override;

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

  // Read by tests and tools.
  platform::GameObject* openRankPanel() const { return rankPanel.get(); }
  bool played() const { return hasPlayed; }

 private:
  void OnStart();
  void OnPlaying();
  // Shows or hides a menu, reporting a change as a "menu" event.
  static void Show(platform::GameObject* menu, bool shown);

  platform::ObjectRef rankPanel;
  bool hasPlayed = false;
};
