#include "app/scene/PlayfieldScene.h"

#include <memory>
#include <utility>

#include "app/scene/PlayEffects.h"
#include "app/scene/SoundClips.h"
#include "game/GameManager.h"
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
// scatters of small stars whose colours drift out of step. The grid is tinted down to a night sky
// so the planets' glow stands out; nothing in it is round, so nothing reads as a planet. Both hang
// under the camera, behind the playfield, and cover the whole view however high the climb goes.
void buildBackground(Scene& scene, GameObject& camera, std::vector<GameObject*>& decorations) {
  GameObject& back = scene.create("background", &camera);
  decorations.push_back(&back);
  back.localPosition = {0, 0, 16};
  back.addComponent<MeshFilter>(makeGridMesh(18, 30, 6, 10), Color{0.16f, 0.13f, 0.32f, 1});  // 77 vertices
  back.addComponent<ColorChangerVertex>();
  struct StarField {
    Vec3 at;
    int count;
    float size;
  };
  const StarField fields[] = {{{-0.4f, 0.6f, 15}, 40, 0.10f}, {{0.5f, -0.3f, 15}, 40, 0.08f}, {{0.0f, -0.8f, 15}, 30, 0.13f}};
  int i = 0;
  for (const StarField& f : fields) {
    GameObject& stars = scene.create("backgroundStars" + std::to_string(++i), &camera);
    decorations.push_back(&stars);
    stars.localPosition = f.at;
    stars.addComponent<MeshFilter>(makeStarsMesh(15, 26, f.count, f.size, static_cast<std::uint32_t>(i * 2654435761u)),
                                   Color{0.75f, 0.75f, 0.85f, 0.8f});
    stars.addComponent<ColorChanger>();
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
  assets.addClip("Sounds/loss", makeLossClip());
  assets.addClip("Sounds/click", makeClickClip());

  GameObject& stellaRoot = scene.create("stellaRoot");
  stellaRoot.localPosition = {0, 0, 0};
  stellaRoot.localScale = {0.01f, 0.01f, 0.01f};

  // The camera runs its per-frame steps before the ball's, so the ball is tested against the edges
  // of the frame it moves in.
  GameObject& camera = scene.create("Main Camera");
  camera.localPosition = {0, 0, -10};
  auto& cam = camera.addComponent<Camera>();
  // A view of about +-470 units across: the course's +-300 plus the largest planet's orbiting
  // diamond. The camera leads the landing planet by a margin so the planet to aim for, and the one
  // after it, lie in the open area under the HUD band, and it catches up within half a second.
  cam.fieldOfView = 80;
  cam.aspect = 9.0f / 16.0f;
  auto& follow = camera.addComponent<CameraFollow>();
  follow.smooth = 4;
  follow.lead = 2.0f;
  camera.addComponent<CameraView>();
  std::vector<GameObject*> decorations;
  buildBackground(scene, camera, decorations);

  engine.pool().keep(*assets.loadTemplate("Prefabs/stellaPrefab"), kPlanetPrewarm, kPlanetLimit);
  engine.pool().keep(*assets.loadTemplate("Prefabs/diamond"), kDiamondPrewarm, kDiamondLimit);

  const BallTuning& tuning = ballTuning();
  GameObject& player = scene.create("player", &stellaRoot);
  // Inactive until the first run (StartGame activates it), so nothing of it wakes before then.
  player.setActive(false);
  player.localPosition = GameManager::kRestartPosition;
  player.addComponent<Image>(Shape::Ball, Vec2{2 * tuning.colliderRadius, 2 * tuning.colliderRadius}, Color{1, 1, 1, 1});
  player.addComponent<CircleCollider>(tuning.colliderRadius);
  player.addComponent<AudioSource>();
  auto& ball = player.addComponent<circleBall>();
  ball.adjust = tuning.adjust;
  ball.gravity = tuning.gravity;
  ball.jumpClip = assets.loadClip("Sounds/jump");
  ball.landClip = assets.loadClip("Sounds/land");
  ball.diamondClip = assets.loadClip("Sounds/diamond");

  // The effects share the playfield's frame but not its root, so nothing that walks the planets
  // (spawners, the autoplay) ever meets them.
  GameObject& effects = scene.create("effects");
  effects.localScale = stellaRoot.localScale;
  effects.addComponent<PlayEffects>().player = &player;
  decorations.push_back(&effects);

  return {&stellaRoot, &player, &camera, std::move(decorations)};
}
