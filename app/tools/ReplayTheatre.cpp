#include "app/tools/ReplayTheatre.h"

#include "app/scene/GameScene.h"
#include "app/scene/Widgets.h"
#include "app/tools/GuestWorld.h"
#include "app/tools/Replay.h"
#include "game/GameManager.h"
#include "game/RunRecord.h"
#include "online/RankPanel.h"
#include "platform/Events.h"
#include "platform/Input.h"
#include "platform/Ui.h"
#include "platform/core/Log.h"

namespace app {
namespace w = widgets;
namespace {

constexpr int kFastFactor = 4;
constexpr platform::Vec3 kFastAt{-130, -430, 0}, kCloseAt{130, -430, 0};
constexpr platform::Vec2 kControlSize{220, 72};
constexpr float kBannerY = 330;

std::string banner(const WatchedRun& run) { return "Replay: " + run.name + ", " + std::to_string(run.height) + " m"; }

}  // namespace

// One run on show: the guest world and its driver, its look (drawn in the guest's scene), and the
// controls that answer the player (in the game's scene, where the input goes).
class ReplayTheatre::Show {
 public:
  Show(platform::Engine& host, const WatchedRun& run, const RunRecord& record, ReplayTheatre& theatre)
      : m_host(host), m_run(run) {
    m_world.prefs().setInt("RUNS", 1000);  // a watched run shows no first-run hints
    m_world.inside([&] {
      platform::Engine& engine = m_world.engine();
      const GameScene scene = buildGame(engine);
      engine.markSceneLoaded();
      scene.gameManager->replaySeed = record.seed;
      buildLook(engine.scene(), *scene.canvas);
      engine.tick();
      m_driver = std::make_unique<ReplayDriver>(engine, record);
    });
    buildControls(theatre);
    m_host.showScene(&m_world.engine().scene());
  }

  ~Show() {
    m_host.showScene(nullptr);
    if (platform::GameObject* screen = m_screen.get()) m_host.scene().destroy(*screen);
    m_world.inside([this] { m_driver.reset(); });
  }

  Show(const Show&) = delete;
  Show& operator=(const Show&) = delete;

  // One tick of the game: one of the replay, or four when fast. True once the record has run out.
  bool advance() {
    if (m_ended) return true;
    m_world.inside([this] {
      platform::Engine& engine = m_world.engine();
      for (int i = 0; i < (m_fast ? kFastFactor : 1) && !m_driver->done(); ++i) engine.tick();
      m_height = m_driver->height();
      m_ended = m_driver->done();
    });
    return m_ended;
  }

  void toggleFast() {
    m_fast = !m_fast;
    if (m_fastLabel) m_fastLabel->text = m_fast ? "x1" : "x4";
    platform::Events::emit(platform::EventRecord("replay-speed").integer("factor", m_fast ? kFastFactor : 1));
  }

  void showEnd() {
    if (m_banner) m_banner->text = "Replay ended: " + m_run.name + ", " + std::to_string(m_height) + " m";
  }

  const WatchedRun& run() const { return m_run; }
  int height() const { return m_height; }
  bool ended() const { return m_ended; }

 private:
  // The banner and the buttons' faces, on the guest's canvas: what the player sees.
  void buildLook(platform::Scene& scene, platform::GameObject& canvas) {
    platform::GameObject& look = scene.create("ReplayLook", &canvas);
    m_banner = &w::text(scene, look, "banner", {0, kBannerY, 0}, banner(m_run), 34, w::kHighlight);
    m_banner->maxWidth = 500;
    platform::GameObject& fast = w::button(scene, look, "replay-fast-face", "x4", kFastAt, nullptr, w::kButtonQuiet, kControlSize);
    m_fastLabel = fast.find("label")->getComponent<platform::Text>();
    w::button(scene, look, "replay-close-face", "Close", kCloseAt, nullptr, w::kButton, kControlSize);
  }

  // The controls, in the game's scene where the input goes: a full-screen cover that keeps every press
  // off the menu under it (a tree of its own: a cover leaves its own tree pressable), and the two
  // buttons inside it. They draw nothing; the guest's faces of them are what shows.
  void buildControls(ReplayTheatre& theatre) {
    platform::Scene& scene = m_host.scene();
    platform::GameObject& screen = scene.create("ReplayScreen");
    auto& cover = screen.addComponent<platform::Control>("replay-screen", platform::Vec2{540, 960}, nullptr);
    cover.modal = true;
    platform::GameObject& fast = scene.create("replay-fast", &screen);
    fast.localPosition = kFastAt;
    fast.addComponent<platform::Control>("replay-fast", kControlSize, [this] { toggleFast(); }).primary = true;
    platform::GameObject& close = scene.create("replay-close", &screen);
    close.localPosition = kCloseAt;
    close.addComponent<platform::Control>("replay-close", kControlSize, [&theatre] { theatre.close(true); }).back = true;
    m_screen = screen.ref();
  }

  platform::Engine& m_host;
  const WatchedRun m_run;
  GuestWorld m_world;
  std::unique_ptr<ReplayDriver> m_driver;
  platform::ObjectRef m_screen;
  platform::Text* m_banner = nullptr;
  platform::Text* m_fastLabel = nullptr;
  bool m_fast = false;
  bool m_ended = false;
  int m_height = -1;
};

ReplayTheatre::ReplayTheatre(platform::Engine& host) : m_host(host) {
  m_pump = host.addPump([this] { step(); });
  ReplayHost::SetCurrent(this);
}

ReplayTheatre::~ReplayTheatre() {
  if (ReplayHost::Current() == this) ReplayHost::SetCurrent(nullptr);
  m_host.removePump(m_pump);
  m_show.reset();
}

std::optional<std::string> ReplayTheatre::Play(const WatchedRun& run) {
  if (m_show) return "A replay is showing already";
  RunRecord record;
  try {
    record = RunRecord::decode(run.record);
  } catch (const RunRecordError& e) {
    platform::Log::info(std::string("replay: the record does not replay here: ") + e.what());
    return "This run was recorded by another version of the game";
  }
  platform::Events::emit(platform::EventRecord("replay-started").str("name", run.name).integer("height", run.height));
  m_show = std::make_unique<Show>(m_host, run, record, *this);
  RankPanel::Say("");
  return std::nullopt;
}

void ReplayTheatre::step() {
  if (m_closing) {
    m_closing = false;
    m_show.reset();
    platform::Log::info("replay: closed");
    return;
  }
  if (!m_show || m_show->ended()) return;
  if (!m_show->advance()) return;
  const bool matched = m_show->height() == m_show->run().height;
  platform::Events::emit(platform::EventRecord("replay-ended")
                             .str("name", m_show->run().name)
                             .integer("height", m_show->height())
                             .boolean("matched", matched)
                             .boolean("closed", false));
  if (matched) {
    m_show->showEnd();  // the last picture stays until Close
    return;
  }
  // The course or the rules have changed since the run was made: it proves nothing here.
  const std::string note = "This run no longer replays to " + std::to_string(m_show->run().height) + " m";
  m_show.reset();
  RankPanel::Say(note);
}

void ReplayTheatre::close(bool early) {
  if (!m_show) return;
  if (early && !m_show->ended())
    platform::Events::emit(platform::EventRecord("replay-ended")
                               .str("name", m_show->run().name)
                               .integer("height", m_show->height())
                               .boolean("matched", false)
                               .boolean("closed", true));
  // Not from inside the press of a control the show owns: in the pump that follows.
  m_closing = true;
}

}  // namespace app
