#include "app/scene/GameScene.h"

#include <string>

#include "ads/AdManager.h"
#include "app/scene/FirstRunGuide.h"
#include "app/scene/OfflineMark.h"
#include "app/scene/PausePanel.h"
#include "app/scene/SoundToggle.h"
#include "app/scene/WatchButton.h"
#include "app/scene/Widgets.h"
#include "game/ApplicationManager.h"
#include "game/GameManager.h"
#include "game/Set60Fps.h"
#include "game/UIManager.h"
#include "online/OutboxSender.h"
#include "online/RankPanel.h"
#include "platform/Ui.h"
#include "platform/storage/Prefs.h"
#include "tasks/HttpProxy.h"

namespace app {
namespace {

using platform::Align;
using platform::GameObject;
using platform::Scene;
using platform::Vec3;
namespace w = widgets;

// The HUD sits in a band along the top edge, clear of the play area below it: the camera frames
// the planets under the band. The heights and count shown before the first landing or record read
// are what is stored.
void buildHud(Scene& scene, GameObject& canvas, UIManager& ui) {
  const platform::Prefs& prefs = platform::Prefs::current();
  GameObject& hud = scene.create("HUD", &canvas);
  GameObject& band = scene.create("band", &hud);
  band.localPosition = {0, w::kHudBandTop - w::kHudBandHeight * 0.5f, 0};
  band.addComponent<platform::Image>(platform::Shape::Rect, platform::Vec2{platform::Canvas::width, w::kHudBandHeight},
                                     platform::Color{0.02f, 0.02f, 0.07f, 0.55f});
  // Each text keeps to its part of the band, shrinking when the number grows (a best of
  // 1234567 m, 12345 diamonds).
  ui.currentText = &w::text(scene, hud, "currentText", {0, 426, 0}, "0 m", 52);
  ui.currentText->maxWidth = 230;
  w::text(scene, hud, "bestLabel", {-200, 452, 0}, "BEST", 18, w::kHighlight);
  ui.highScoreText = &w::text(scene, hud, "highScoreText", {-200, 418, 0},
                              std::to_string(prefs.getInt("HIGHSCORE", 0)) + " m", 28);
  ui.highScoreText->maxWidth = 124;
  GameObject& icon = scene.create("diamondIcon", &hud);
  icon.localPosition = {150, 430, 0};
  icon.addComponent<platform::Image>(platform::Shape::Diamond, platform::Vec2{28, 28},
                                     platform::Color{0.55f, 0.95f, 1.0f, 1});
  ui.diamondText = &w::text(scene, hud, "diamondText", {172, 430, 0}, std::to_string(prefs.getInt("DIAMOND", 0)),
                            30, w::kWhite, Align::Left);
  ui.diamondText->maxWidth = 90;
  // The "New best!" moment during a run: shown by the UI manager for a second when the climb first
  // passes the stored best.
  GameObject& cheer = scene.create("newBestCheer", &hud);
  cheer.localPosition = {0, 340, 0};
  cheer.addComponent<platform::Text>("New best!", w::kHighlight, 40);
  cheer.setActive(false);
  ui.newBestCheer = &cheer;
  // Under the height, in the band; OfflineMark shows it while the service cannot be reached.
  w::text(scene, hud, "offline", {0, 392, 0}, "offline", 18, w::kHighlight).gameObject().setActive(false);
  hud.addComponent<OfflineMark>();
}

// Button places keep a double tap from answering for the player: no button sits where the button
// that opened its panel was. "Continue" (y -90) opens the offers, whose "Yes" and "Watch" sit
// above it and whose "No" sits where the restart menu, which it returns to, has no button at all.
// Space, Enter or a pad's A press a panel's main button; Escape or B its back button.
GameObject& mainButton(GameObject& button) {
  button.getComponent<platform::Control>()->primary = true;
  return button;
}
GameObject& backButton(GameObject& button) {
  button.getComponent<platform::Control>()->back = true;
  return button;
}

constexpr float kTopButtonY = 20, kSecondButtonY = -90, kThirdButtonY = -200, kDeclineY = -310;


void buildMenus(Scene& scene, GameObject& canvas, UIManager& ui, GameManager& gm, ApplicationManager& app) {
  // Built hidden: the UI manager shows the main menu when it starts, in the first tick.
  GameObject& main = w::menu(scene, canvas, "MainMenu", false);
  w::text(scene, main, "title", {0, 230, 0}, "ORBIT HOP", 72);
  w::text(scene, main, "hint", {0, 150, 0}, "tap to leap from planet to planet", 24);
  mainButton(w::button(scene, main, "start", "Start", {0, kTopButtonY, 0}, [&ui] { ui.StartGame(); }));
  w::button(scene, main, "leaderboard", "Leaderboard", {0, kSecondButtonY, 0}, [&gm] { gm.OpenRankPanel(); });
#ifndef __EMSCRIPTEN__
  // A page cannot close itself; leaving it is the browser's.
  w::button(scene, main, "quit", "Quit", {0, kThirdButtonY, 0}, [&app] { app.Quit(); }, w::kButtonQuiet);
#else
  (void)app;
#endif
  soundButton(scene, main, {0, kDeclineY, 0});
  ui.MainMenu = &main;

  GameObject& restart = w::menu(scene, canvas, "RestartMenu", false);
  w::text(scene, restart, "title", {0, 310, 0}, "LOST IN SPACE", 52);
  ui.lossHeightText = &w::text(scene, restart, "height", {0, 225, 0}, "0 m", 64);
  ui.lossBestText = &w::text(scene, restart, "best", {0, 165, 0}, "BEST 0 m", 28, w::kHighlight);
  GameObject& newBest = scene.create("newBest", &restart);
  newBest.localPosition = {0, 112, 0};
  newBest.addComponent<platform::Text>("New best!", w::kHighlight, 36);
  newBest.setActive(false);
  ui.lossNewBest = &newBest;
  mainButton(w::button(scene, restart, "restart", "Restart", {0, kTopButtonY, 0}, [&ui] { ui.RestartGame(); }));
  w::button(scene, restart, "continue", "Continue", {0, kSecondButtonY, 0}, [&ui] { ui.ContinueGame(); });
  w::button(scene, restart, "leaderboard", "Leaderboard", {0, kThirdButtonY, 0}, [&gm] { gm.OpenRankPanel(); },
            w::kButtonQuiet);
  ui.RestartMenu = &restart;

  GameObject& diamond = w::menu(scene, canvas, "DiamondContinuePanel", false);
  w::text(scene, diamond, "question", {0, 140, 0}, "Spend 1 diamond to continue?", 32);
  mainButton(w::button(scene, diamond, "diamond-yes", "Yes", {0, kTopButtonY, 0}, [&gm] { gm.ContinueWithDiamond(); }));
  backButton(w::button(scene, diamond, "diamond-no", "No", {0, kDeclineY, 0},
                       [&ui] { ui.CloseDiamondContinuePanelWithNo(); }, w::kButtonQuiet));
  ui.DiamondContinuePanel = &diamond;

  GameObject& ad = w::menu(scene, canvas, "ADContinuePanel", false);
  w::text(scene, ad, "question", {0, 140, 0}, "Watch a video to continue?", 32);
  GameObject& watch = w::button(scene, ad, "ad-yes", "Watch", {0, kTopButtonY, 0}, [&gm] { gm.ContinueWithAD(); });
  watch.addComponent<WatchButton>();
  mainButton(watch);
  backButton(w::button(scene, ad, "ad-no", "No", {0, kDeclineY, 0}, [&ui] { ui.CloseADContinuePanelWithNo(); },
                       w::kButtonQuiet));
  ui.ADContinuePanel = &ad;
}

// The leaderboard's columns: a name from x -160 up to the score, right-aligned at 220.
constexpr float kNameWidth = 250, kScoreWidth = 120;

// The leaderboard panel: "content/grid" holds the rows, "myName" (its colour is the highlight)
// and "score" show the player's own name and best.
void buildRankPanel(GameObject& panel) {
  Scene& scene = panel.scene();
  // Opaque: the HUD must not show through under the title.
  panel.addComponent<platform::Backdrop>(platform::Color{0.03f, 0.04f, 0.10f, 1});
  auto& rankPanel = panel.addComponent<RankPanel>();  // fills the rows in UpdateView
  w::text(scene, panel, "title", {0, 410, 0}, "LEADERBOARD", 48);
  GameObject& content = scene.create("content", &panel);
  content.localPosition = {0, 330, 0};
  scene.create("grid", &content).addComponent<platform::ColumnLayout>(46.0f);
  w::text(scene, panel, "emptyNote", {0, 60, 0}, "No scores to show: the leaderboard is offline", 24);
  // The player's own row keeps the rows' columns: place, name, score.
  w::text(scene, panel, "myLabel", {-220, -300, 0}, "You", 28, w::kHighlight, Align::Left);
  w::text(scene, panel, "myName", {-160, -300, 0}, "", 28, w::kHighlight, Align::Left).maxWidth = kNameWidth;
  w::text(scene, panel, "score", {220, -300, 0}, "0m", 28, w::kHighlight, Align::Right).maxWidth = kScoreWidth;
  GameObject& close = w::button(scene, panel, "leaderboard-close", "Close", {0, -400, 0}, [&rankPanel] { rankPanel.Close(); });
  backButton(mainButton(close));
}

// The first runs' guidance: the dotted aim in the playfield's frame, beside the effects, and the
// hint low on the screen, over the play and under the menus.
GameObject& buildGuide(Scene& scene, GameObject& canvas, const PlayfieldObjects& playfield) {
  GameObject& hint = scene.create("firstRunHint", &canvas);
  hint.localPosition = {0, -392, 0};
  hint.addComponent<platform::Text>("tap when the ball points at the next planet", platform::Color{1, 1, 1, 0.9f}, 26);
  hint.setActive(false);
  GameObject& guide = scene.create("firstRunGuide");
  guide.localScale = playfield.stellaRoot->localScale;
  auto& g = guide.addComponent<FirstRunGuide>();
  g.player = playfield.player;
  g.hint = &hint;
  return guide;
}

// One row: place, name, score.
void buildRankItem(GameObject& row) {
  Scene& scene = row.scene();
  w::text(scene, row, "no", {-220, 0, 0}, "", 28, w::kWhite, Align::Left);
  w::text(scene, row, "name", {-160, 0, 0}, "", 28, w::kWhite, Align::Left).maxWidth = kNameWidth;
  w::text(scene, row, "result", {220, 0, 0}, "", 28, w::kWhite, Align::Right).maxWidth = kScoreWidth;
  // Shown on a row whose run the service keeps (RankPanel names it after the row's place).
  GameObject& watch = w::button(scene, row, "leaderboard-watch", "Watch", {228, 0, 0}, [&row] { RankPanel::WatchRow(row); },
                                w::kButton, {80, 40}, 20);
  watch.setActive(false);
}

}  // namespace

GameScene buildGame(platform::Engine& engine) {
  GameScene s;
  Scene& scene = engine.scene();
  s.playfield = buildPlayfield(engine);

  GameObject& managers = scene.create("GameManager");
  s.gameManager = &managers.addComponent<GameManager>();
  s.gameManager->player = s.playfield.player;

  GameObject& application = scene.create("Application");
  application.addComponent<Set60Fps>();
  auto& app = application.addComponent<ApplicationManager>();

  scene.create("HttpProxy").addComponent<HttpProxy>();
  scene.create("Outbox").addComponent<OutboxSender>();
  scene.create("AdManager").addComponent<AdManager>();

  engine.assets().addTemplate(kRankPanelPath, "RankPanel", buildRankPanel);
  engine.assets().addTemplate(kRankItemPath, "rankItem", buildRankItem);

  // The UI manager sits on the canvas, so the leaderboard panel it makes is laid out on it too.
  GameObject& canvas = scene.create("Canvas");
  canvas.addComponent<platform::Canvas>();
  s.canvas = &canvas;
  s.ui = &canvas.addComponent<UIManager>();
  s.ui->rankPanelPrefab = engine.assets().loadTemplate(kRankPanelPath);
  s.ui->lossClip = engine.assets().loadClip("Sounds/loss");
  buildHud(scene, canvas, *s.ui);
  s.decorations = s.playfield.decorations;
  s.decorations.push_back(&buildGuide(scene, canvas, s.playfield));
  buildMenus(scene, canvas, *s.ui, *s.gameManager, app);
  buildPausePanel(engine, canvas, *s.gameManager);
  watchSoundChoice(engine);
  return s;
}

}  // namespace app
