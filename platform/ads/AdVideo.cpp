#include "platform/ads/AdVideo.h"

#include <cmath>

#include "platform/Input.h"

namespace platform {
namespace {

constexpr float kTwoPi = 6.2831853f;
constexpr Color kWhite{1, 1, 1, 1};
constexpr float kCardY = 20;

GameObject& child(Scene& scene, GameObject& parent, const char* name, Vec2 at) {
  GameObject& o = scene.create(name, &parent);
  o.localPosition = {at.x, at.y, 0};
  return o;
}

// A control with its face and a label beneath it in the hierarchy, as the menus' buttons are.
GameObject& button(Scene& scene, GameObject& parent, const char* name, Vec2 at, Vec2 size, Color face,
                   const char* label, std::function<void()> onPress, Text** labelOut) {
  GameObject& o = child(scene, parent, name, at);
  o.addComponent<Image>(Shape::RoundedRect, size, face);
  o.addComponent<Control>(name, size, std::move(onPress));
  Text& t = child(scene, o, "label", {0, 0}).addComponent<Text>(label, kWhite, size.y * 0.45f);
  if (labelOut) *labelOut = &t;
  return o;
}

}  // namespace

AdVideo::AdVideo(Scene& scene, const std::string& placement, int lengthTicks, int skipAfterTicks, int fps,
                 std::function<void()> onSkip, std::function<void()> onCallToAction)
    : m_scene(scene), m_lengthTicks(lengthTicks), m_skipAfterTicks(skipAfterTicks), m_fps(fps > 0 ? fps : 60) {
  GameObject& root = scene.create("AdVideo");
  root.addComponent<Canvas>();
  m_root = root.ref();

  // The video covers the game: presses, taps and the space bar reach nothing beneath it.
  GameObject& backdrop = child(scene, root, "backdrop", {0, 0});
  backdrop.addComponent<Backdrop>(Color{0.03f, 0.03f, 0.09f, 1});
  backdrop.addComponent<Control>("ad-video", Vec2{Canvas::width, Canvas::height}, [] {}).modal = true;

  // The placement id is for the log, not for the player; the card stays clear of the top row
  // (badge, countdown, skip) and of the call to action, and nothing reaches the screen edge.
  (void)placement;
  child(scene, root, "badge", {-230, 430}).addComponent<Text>("Ad", Color{1, 0.85f, 0.3f, 1}, 28, Align::Left);
  m_countdown = &child(scene, root, "countdown", {-150, 430}).addComponent<Text>("", kWhite, 32, Align::Left);

  GameObject& card = child(scene, root, "card", {0, kCardY});
  m_cardImage = &card.addComponent<Image>(Shape::RoundedRect, Vec2{440, 560}, Color{0.16f, 0.2f, 0.45f, 1});
  m_card = card.ref();
  child(scene, card, "title", {0, 210}).addComponent<Text>("ORBIT HOP", kWhite, 56);
  child(scene, card, "planet", {0, 20}).addComponent<Image>(Shape::Disc, Vec2{160, 160}, Color{1, 0.55f, 0.2f, 1});
  GameObject& ball = child(scene, card, "ball", {110, 20});
  ball.addComponent<Image>(Shape::Ball, Vec2{28, 28}, kWhite);
  m_ball = ball.ref();
  child(scene, card, "tagline", {0, -180}).addComponent<Text>("One touch. Endless climb.", kWhite, 30);

  GameObject& skip = button(scene, root, "ad-skip", {165, 430}, {150, 56}, Color{0.35f, 0.35f, 0.4f, 1}, "Skip",
                            std::move(onSkip), nullptr);
  skip.setActive(false);
  skip.getComponent<Control>()->back = true;  // Escape or a pad's B skip, once skipping is offered
  m_skip = skip.ref();
  button(scene, root, "ad-cta", {0, -340}, {400, 96}, Color{0.15f, 0.65f, 0.3f, 1}, "Play now",
         std::move(onCallToAction), &m_ctaLabel);
  show(0);
}

AdVideo::~AdVideo() {
  if (GameObject* root = m_root.get()) m_scene.destroy(*root);
}

void AdVideo::show(int elapsedTicks) {
  if (!m_root) return;
  const int left = m_lengthTicks - elapsedTicks;
  const int secondsLeft = left <= 0 ? 0 : (left + m_fps - 1) / m_fps;
  m_countdown->text = std::to_string(secondsLeft);

  if (GameObject* skip = m_skip.get())
    skip->setActive(m_skipAfterTicks < m_lengthTicks && elapsedTicks >= m_skipAfterTicks);

  // The card bobs, its colour breathes and a ball circles the planet on it.
  const float t = static_cast<float>(elapsedTicks) / static_cast<float>(m_fps);
  if (GameObject* card = m_card.get()) card->localPosition.y = kCardY + 10 * std::sin(kTwoPi * t / 2.0f);
  const float breathe = 0.5f + 0.5f * std::sin(kTwoPi * t / 3.0f);
  m_cardImage->color = {0.16f + 0.2f * breathe, 0.2f, 0.45f + 0.15f * breathe, 1};
  if (GameObject* ball = m_ball.get()) ball->localPosition = {110 * std::cos(2.5f * t), 20 + 110 * std::sin(2.5f * t), 0};
}

void AdVideo::markClicked() {
  if (m_root && m_ctaLabel) m_ctaLabel->text = "Opened";
}

}  // namespace platform
