/*
 * Switches the menus and panels and keeps the figures of the current run for display. A start or
 * restart goes through BeginRun, then OnPlaying, then GameManager; a continue skips BeginRun, so
 * height and earlier best stand. GameManager calls back with landings, losses and the outcome of a
 * continue. Show reports menu changes as events, and the diamond text follows DiamondCount through
 * a subscription held from awake to destruction.
 */
#include "game/UIManager.h"

#include <charconv>

#include "game/GameManager.h"
#include "online/DiamondCount.h"
#include "online/RankPanel.h"
#include "platform/Engine.h"
#include "platform/Events.h"
#include "platform/storage/Prefs.h"

UIManager* UIManager::Instance = nullptr;

UIManager::~UIManager() {
  // The subscribed callback holds this object's pointer, so it must not outlive it. A token of 0
  // means awake never subscribed.
  if (m_diamondsToken) DiamondCount::Changed().unsubscribe(m_diamondsToken);
  if (Instance == this) Instance = nullptr;
}

void UIManager::awake() {
  Instance = this;
  m_diamondsToken = DiamondCount::Changed().subscribe([this](int count) { ShowDiamonds(std::to_string(count)); });
}

void UIManager::start() {
  gameObject().markSurviveSceneChange();
  OnStart();
}

void UIManager::Show(platform::GameObject* menu, bool shown) {
  // Callers set the state of every menu they care about, changed or not; this keeps the events to
  // real changes.
  if (menu->activeSelf() == shown) return;
  menu->setActive(shown);
  platform::Events::emit(platform::EventRecord("menu").str("name", menu->name()).boolean("shown", shown));
}

void UIManager::OnStart() {
  Show(MainMenu, true);
  Show(RestartMenu, false);
}

void UIManager::update() {
  // The short-circuit stops the countdown at 0, so the cheer is hidden once, on the update that
  // reaches it.
  if (m_cheerTicks > 0 && --m_cheerTicks == 0 && newBestCheer) newBestCheer->setActive(false);
}

void UIManager::BeginRun() {
  m_runHeight = 0;
  platform::Prefs& prefs = platform::Prefs::current();
  // Must be read before the run's landings can raise the stored value; the cheer and the "new
  // best" mark compare against it.
  m_bestBeforeRun = prefs.getInt("HIGHSCORE", 0);
  // The runs begun ever: the first ones are guided (app/scene/FirstRunGuide.h).
  prefs.setInt("RUNS", prefs.getInt("RUNS", 0) + 1);
  m_cheered = false;
  if (currentText) currentText->text = "0 m";
}

void UIManager::ShowLanding(int score) {
  m_runHeight = score;
  // With an earlier best of 120, a landing at 118 does nothing, 121 cheers and 140 stays quiet. An
  // earlier best of 0 means there was nothing to beat, so no cheer.
  if (m_cheered || m_runHeight <= m_bestBeforeRun || m_bestBeforeRun <= 0) return;
  // The first time this run climbs past a best that was there before it: a short cheer.
  m_cheered = true;
  if (newBestCheer) {
    newBestCheer->setActive(true);
    // One second's worth of frames, as update takes one off per call.
    m_cheerTicks = engine().targetFrameRate();
  }
}

void UIManager::OnPlayerDead() {
  const int best = platform::Prefs::current().getInt("HIGHSCORE", 0);
  if (lossHeightText) lossHeightText->text = std::to_string(m_runHeight) + " m";
  if (lossBestText) lossBestText->text = "BEST " + std::to_string(best) + " m";
  // Compares the height of the last landing, not the highest one, with the best from before the
  // run.
  if (lossNewBest) lossNewBest->setActive(m_runHeight > m_bestBeforeRun);
  if (newBestCheer) newBestCheer->setActive(false);
  m_cheerTicks = 0;
  if (lossClip) engine().sound().play(*lossClip);
  Show(MainMenu, false);
  Show(RestartMenu, true);
}

void UIManager::OnPlaying() {
  // Never set back, so that CloseRankPanel returns to the restart menu once a run has been
  // started.
  hasPlayed = true;
  Show(MainMenu, false);
  Show(RestartMenu, false);
}

void UIManager::StartGame() {
  BeginRun();
  OnPlaying();
  GameManager::Instance->StartGame();
}

void UIManager::ContinueGame() {
  // Clears the menus first, because OnClickContinue then opens the diamond or the video panel.
  OnPlaying();
  GameManager::Instance->OnClickContinue();
}

void UIManager::RestartGame() {
  BeginRun();
  OnPlaying();
  GameManager::Instance->Restart();
}

void UIManager::OpenDiamondContinuePanel() {
  Show(MainMenu, false);
  Show(RestartMenu, false);
  Show(DiamondContinuePanel, true);
}

void UIManager::CloseDiamondContinuePanelWithNo() {
  Show(MainMenu, false);
  // Declining leaves the run lost, so the restart menu comes back.
  Show(RestartMenu, true);
  Show(DiamondContinuePanel, false);
}

void UIManager::CloseDiamondContinueWithYes() {
  Show(MainMenu, false);
  Show(RestartMenu, false);
  Show(DiamondContinuePanel, false);
}

void UIManager::OpenADContinuePanel() {
  Show(MainMenu, false);
  Show(RestartMenu, false);
  Show(ADContinuePanel, true);
}

void UIManager::CloseADContinuePanelWithYes() {
  Show(MainMenu, false);
  Show(RestartMenu, false);
  Show(ADContinuePanel, false);
}

void UIManager::CloseADContinuePanelWithNo() {
  Show(MainMenu, false);
  Show(RestartMenu, true);
  Show(ADContinuePanel, false);
}

void UIManager::OpenRankPanel(int myIndex) {
  Show(MainMenu, false);
  Show(RestartMenu, false);
  if (!rankPanelPrefab) return;
  // One panel at a time: a second open replaces the first, so closing always clears the screen.
  if (platform::GameObject* open = rankPanel.get()) gameObject().scene().destroy(*open);
  platform::GameObject& panel = platform::Assets::instantiate(gameObject().scene(), *rankPanelPrefab, &gameObject());
  panel.localPosition = {0, 0, 0};
  panel.localScale = {1, 1, 1};
  rankPanel = panel.ref();
  platform::Events::emit(platform::EventRecord("menu").str("name", "RankPanel").boolean("shown", true));
  // Filled last, once the panel is in place and registered as the open one.
  if (auto* view = panel.getComponent<RankPanel>()) view->UpdateView(myIndex);
}

void UIManager::CloseRankPanel() {
  if (platform::GameObject* open = rankPanel.get()) {
    gameObject().scene().destroy(*open);
    platform::Events::emit(platform::EventRecord("menu").str("name", "RankPanel").boolean("shown", false));
  }
  // Dropped even when the panel was already gone, leaving no stale reference.
  rankPanel.reset();
  if (hasPlayed)
    Show(RestartMenu, true);
  else
    Show(MainMenu, true);
}

void UIManager::ShowDiamonds(const std::string& text) {
  diamondText->text = text;
  // Stays 0 when the text does not begin with a number, so the event still carries a count.
  int count = 0;
  std::from_chars(text.data(), text.data() + text.size(), count);
  platform::Events::emit(platform::EventRecord("diamonds").integer("count", count));
}
