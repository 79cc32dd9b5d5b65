#include "app/PlayfieldScene.h"

#include <memory>

#include "app/SoundClips.h"
#include "platform/Camera.h"
#include "platform/Mesh.h"
#include "platform/Physics.h"
#include "platform/Sound.h"
#include "platform/Ui.h"
#include "playfield/CameraFollow.h"
#include "playfield/CameraView.h"
#include "playfield/ColorChanger.h"
#include "playfield/ColorChangerVertex.h"
#include "playfield/Layers.h"
#include "playfield/Stella.h"
#include "playfield/StellaMove.h"
#include "playfield/circleBall.h"
#include "playfield/circleDiamond.h"

using namespace platform;

namespace {

// Enough planets for the spawner's seven plus the one taken before the oldest goes back.
constexpr std::size_t kPlanetPrewarm = 8, kPlanetLimit = 16;
// Diamonds are not bounded by the spawner; the pool keeps a fair number for reuse.
constexpr std::size_t kDiamondPrewarm = 8, kDiamondLimit = 64;

void buildPlanet(GameObject& o) {
  // Stella gives the final size, colour and collider radius when the planet first starts.
  auto& image = o.addComponent<Image>(Shape::Disc, Vec2{100, 100}, Color{1, 1, 1, 1});
  // Each planet has its own material, so every glow shows its own planet's colour.
  image.material = std::make_shared<Material>();
  image.material->setColor("_GlowColor", image.color);
  image.glow = true;
  o.addComponent<CircleCollider>(50.0f);
  o.addComponent<Stella>();
  o.addComponent<StellaMove>();
}

void buildDiamond(GameObject& o) {
  o.layer = diamondLayer();
  o.addComponent<Image>(Shape::Diamond, Vec2{28, 28}, Color{0.55f, 0.95f, 1.0f, 1});
  o.addComponent<CircleCollider>(14.0f);
  o.addComponent<circleDiamond>();
}

// The background: one large grid that the vertex effect sweeps with slow colour bands, and three
// far discs whose single colours drift out of step. Both are tinted down to a night sky so the
// planets' glow stands out. They hang under the camera, behind the playfield, so they fill the view
// however high the climb goes.
void buildBackground(Scene& scene, GameObject& camera) {
  GameObject& back = scene.create("background", &camera);
  back.localPosition = {0, 0, 24};
  back.addComponent<MeshFilter>(makeGridMesh(18, 30, 6, 10), Color{0.16f, 0.13f, 0.32f, 1});  // 77 vertices
  back.addComponent<ColorChangerVertex>();
  struct FarDisc {
    Vec3 at;
    float radius;
  };
  const FarDisc discs[] = {{{-4.2f, 6.5f, 20}, 1.6f}, {{5.0f, -1.5f, 20}, 2.4f}, {{-3.8f, -8.0f, 20}, 1.1f}};
  int i = 0;
  for (const FarDisc& d : discs) {
    GameObject& disc = scene.create("backgroundDisc" + std::to_string(++i), &camera);
    disc.localPosition = d.at;
    disc.addComponent<MeshFilter>(makeDiscMesh(d.radius, 40), Color{0.13f, 0.11f, 0.22f, 1});
    disc.addComponent<ColorChanger>();
  }
}

}  // namespace

int diamondLayer() { return Layers::NameToLayer("diamond"); }

const BallTuning& ballTuning() {
  static const BallTuning tuning;
  return tuning;
}

PlayfieldObjects buildPlayfield(Engine& engine) {
  Scene& scene = engine.scene();
  Assets& assets = engine.assets();

  assets.addTemplate("Prefabs/stellaPrefab", "stella", buildPlanet);
  assets.addTemplate("Prefabs/diamond", "diamond", buildDiamond);
  assets.addClip("Sounds/jump", makeJumpClip());
  assets.addClip("Sounds/land", makeLandClip());
  assets.addClip("Sounds/diamond", makeDiamondClip());

  GameObject& stellaRoot = scene.create("stellaRoot");
  stellaRoot.localPosition = {0, 0, 0};
  stellaRoot.localScale = {0.01f, 0.01f, 0.01f};

  // The camera runs its per-frame steps before the ball's, so the ball is tested against the edges
  // of the frame it moves in.
  GameObject& camera = scene.create("Main Camera");
  camera.localPosition = {0, 0, -10};
  auto& cam = camera.addComponent<Camera>();
  cam.fieldOfView = 60;
  cam.aspect = 9.0f / 16.0f;
  camera.addComponent<CameraFollow>();
  camera.addComponent<CameraView>();
  buildBackground(scene, camera);

  engine.pool().keep(*assets.loadTemplate("Prefabs/stellaPrefab"), kPlanetPrewarm, kPlanetLimit);
  engine.pool().keep(*assets.loadTemplate("Prefabs/diamond"), kDiamondPrewarm, kDiamondLimit);

  const BallTuning& tuning = ballTuning();
  GameObject& player = scene.create("player", &stellaRoot);
  // Inactive until the first run (StartGame activates it), so nothing of it wakes before then.
  player.setActive(false);
  player.localPosition = tuning.startPosition;
  player.addComponent<Image>(Shape::Ball, Vec2{2 * tuning.colliderRadius, 2 * tuning.colliderRadius}, Color{1, 1, 1, 1});
  player.addComponent<CircleCollider>(tuning.colliderRadius);
  player.addComponent<AudioSource>();
  auto& ball = player.addComponent<circleBall>();
  ball.adjust = tuning.adjust;
  ball.gravity = tuning.gravity;
  ball.jumpClip = assets.loadClip("Sounds/jump");
  ball.landClip = assets.loadClip("Sounds/land");
  ball.diamondClip = assets.loadClip("Sounds/diamond");

  return {&stellaRoot, &player, &camera};
}
