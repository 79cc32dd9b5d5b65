#include "platform/sdl/SceneRenderer.h"

#include <algorithm>
#include <cmath>

#include "platform/Input.h"

namespace platform::sdl {
namespace {

constexpr Color kBars{0.0f, 0.0f, 0.0f, 1.0f};
constexpr Color kField{0.035f, 0.04f, 0.1f, 1.0f};  // behind everything, should no mesh cover it
constexpr float kPressedShrink = 0.94f;
constexpr float kPressedShade = 0.78f;
constexpr float kLargestSprite = 4096.0f;  // beyond this a shape is off any screen anyway

Uint8 byte(float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }
SDL_Color sdlColor(Color c) { return {byte(c.r), byte(c.g), byte(c.b), byte(c.a)}; }
Color shaded(Color c, float f) { return {c.r * f, c.g * f, c.b * f, c.a}; }

void setDrawColor(SDL_Renderer* r, Color c) { SDL_SetRenderDrawColor(r, byte(c.r), byte(c.g), byte(c.b), byte(c.a)); }

SDL_Rect roundedRect(const Viewport& v) {
  const int x = static_cast<int>(std::lround(v.x)), y = static_cast<int>(std::lround(v.y));
  return {x, y, static_cast<int>(std::lround(v.x + v.w)) - x, static_cast<int>(std::lround(v.y + v.h)) - y};
}

}  // namespace

SceneRenderer::SceneRenderer(SDL_Renderer* renderer, bool debug)
    : m_renderer(renderer), m_debug(debug), m_sprites(renderer), m_texts(renderer) {}

Viewport SceneRenderer::viewport() const {
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(m_renderer, &w, &h);
  return letterbox(w, h);
}

void SceneRenderer::clear() {
  m_view = viewport();
  SDL_RenderSetClipRect(m_renderer, nullptr);
  SDL_SetRenderDrawBlendMode(m_renderer, SDL_BLENDMODE_NONE);
  setDrawColor(m_renderer, kBars);
  SDL_RenderClear(m_renderer);
  const SDL_Rect field = roundedRect(m_view);
  setDrawColor(m_renderer, kField);
  SDL_RenderFillRect(m_renderer, &field);
}

void SceneRenderer::draw(const Scene& scene, const DebugDraw& debug) {
  clear();
  const SDL_Rect clip = roundedRect(m_view);
  SDL_RenderSetClipRect(m_renderer, &clip);

  m_playfield.clear();
  m_canvas.clear();
  for (const auto& o : scene.objects())
    if (!o->parent()) collect(*o, false, false);

  if (const Camera* camera = Camera::main(scene)) {
    const float camZ = camera->gameObject().worldPosition().z;
    for (auto& item : m_playfield) item.depth = item.object->worldPosition().z - camZ;
    // Far things first; equal depths keep the scene's order.
    std::stable_sort(m_playfield.begin(), m_playfield.end(), [](const Item& a, const Item& b) { return a.depth > b.depth; });
    drawPlayfield(*camera);
    if (m_debug) drawDebug(*camera, debug);
  }
  drawCanvas();

  SDL_RenderSetClipRect(m_renderer, nullptr);
  m_sprites.endFrame();
  m_texts.endFrame();
  ++m_frames;
}

void SceneRenderer::collect(const GameObject& object, bool underCanvas, bool pressed) {
  if (!object.activeSelf() || object.destroyed()) return;
  if (object.getComponent<Canvas>()) underCanvas = true;
  if (const auto* control = object.getComponent<Control>(); control && control->enabled() && control->pressedTicks > 0)
    pressed = true;
  for (const auto& c : object.components()) {
    if (!c->enabled()) continue;
    const Component* comp = c.get();
    const bool drawable = dynamic_cast<const Image*>(comp) || dynamic_cast<const Text*>(comp) ||
                          dynamic_cast<const MeshFilter*>(comp) || dynamic_cast<const Backdrop*>(comp);
    if (!drawable) continue;
    const bool screen = underCanvas || dynamic_cast<const Backdrop*>(comp);
    (screen ? m_canvas : m_playfield).push_back({&object, comp, 0.0f, pressed});
  }
  for (const GameObject* child : object.children()) collect(*child, underCanvas, pressed);
}

SceneRenderer::Projection SceneRenderer::project(const Camera& camera, Vec3 world) const {
  const Vec3 d = world - camera.gameObject().worldPosition();
  if (d.z <= 1e-4f) return {{}, 0, false};
  const float ppu = m_view.h * 0.5f / camera.halfHeightAt(d.z);
  return {{m_view.x + m_view.w * 0.5f + d.x * ppu, m_view.y + m_view.h * 0.5f - d.y * ppu}, ppu, true};
}

void SceneRenderer::drawPlayfield(const Camera& camera) {
  for (const Item& item : m_playfield) {
    const GameObject& o = *item.object;
    if (const auto* filter = dynamic_cast<const MeshFilter*>(item.component)) {
      if (filter->mesh) drawMesh(camera, o, *filter->mesh);
      continue;
    }
    const Projection p = project(camera, o.worldPosition());
    if (!p.visible) continue;
    const Vec3 scale = o.worldScale();
    if (const auto* image = dynamic_cast<const Image*>(item.component))
      drawImage(*image, p.centre, {image->size.x * scale.x * p.pixelsPerUnit, image->size.y * scale.y * p.pixelsPerUnit}, item.pressed);
    else if (const auto* text = dynamic_cast<const Text*>(item.component))
      drawText(*text, p.centre, text->fontSize * scale.y * p.pixelsPerUnit, item.pressed);
  }
}

void SceneRenderer::drawMesh(const Camera& camera, const GameObject& object, const Mesh& mesh) {
  const Vec3 origin = object.worldPosition();
  const Vec3 scale = object.worldScale();
  m_vertices.clear();
  bool opaque = true;
  for (std::size_t i = 0; i < mesh.vertices.size(); ++i) {
    const Vec3 v = mesh.vertices[i];
    const Projection p = project(camera, origin + Vec3{v.x * scale.x, v.y * scale.y, v.z * scale.z});
    if (!p.visible) return;  // a mesh reaching behind the camera is not part of this game's picture
    const Color c = i < mesh.colors.size() ? mesh.colors[i] : Color{};
    opaque = opaque && c.a >= 1.0f;
    m_vertices.push_back({{p.centre.x, p.centre.y}, sdlColor(c), {0, 0}});
  }
  m_indices.clear();
  for (std::size_t t = 0; t + 2 < mesh.triangles.size(); t += 3) {
    const auto a = mesh.triangles[t], b = mesh.triangles[t + 1], c = mesh.triangles[t + 2];
    if (a >= m_vertices.size() || b >= m_vertices.size() || c >= m_vertices.size()) continue;
    m_indices.insert(m_indices.end(), {a, b, c});
  }
  if (m_indices.empty()) return;
  SDL_SetRenderDrawBlendMode(m_renderer, opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
  SDL_RenderGeometry(m_renderer, nullptr, m_vertices.data(), static_cast<int>(m_vertices.size()), m_indices.data(),
                     static_cast<int>(m_indices.size()));
}

void SceneRenderer::drawCanvas() {
  const float s = m_view.scale();
  for (const Item& item : m_canvas) {
    const GameObject& o = *item.object;
    if (const auto* backdrop = dynamic_cast<const Backdrop*>(item.component)) {
      const SDL_Rect all = roundedRect(m_view);
      SDL_SetRenderDrawBlendMode(m_renderer, SDL_BLENDMODE_BLEND);
      setDrawColor(m_renderer, backdrop->color);
      SDL_RenderFillRect(m_renderer, &all);
      continue;
    }
    // Canvas objects are placed in canvas units, the same frame the controls are hit in.
    const Vec2 centre = m_view.toPixel(o.worldPosition().xy());
    const Vec3 scale = o.worldScale();
    if (const auto* image = dynamic_cast<const Image*>(item.component))
      drawImage(*image, centre, {image->size.x * scale.x * s, image->size.y * scale.y * s}, item.pressed);
    else if (const auto* text = dynamic_cast<const Text*>(item.component))
      drawText(*text, centre, text->fontSize * scale.y * s, item.pressed);
  }
}

void SceneRenderer::drawDebug(const Camera& camera, const DebugDraw& debug) {
  SDL_SetRenderDrawBlendMode(m_renderer, SDL_BLENDMODE_BLEND);
  for (const DebugLine& l : debug.lines()) {
    const Projection a = project(camera, l.from), b = project(camera, l.to);
    if (!a.visible || !b.visible) continue;
    setDrawColor(m_renderer, l.color);
    SDL_RenderDrawLineF(m_renderer, a.centre.x, a.centre.y, b.centre.x, b.centre.y);
  }
}

void SceneRenderer::copyTinted(SDL_Texture* texture, Vec2 centre, Vec2 size, Color color, SDL_BlendMode mode) {
  if (!texture) return;
  SDL_SetTextureColorMod(texture, byte(color.r), byte(color.g), byte(color.b));
  SDL_SetTextureAlphaMod(texture, byte(color.a));
  SDL_SetTextureBlendMode(texture, mode);
  // Whole pixels, so a sprite painted at this size is copied one to one.
  const SDL_Rect dst{static_cast<int>(std::lround(centre.x - size.x * 0.5f)), static_cast<int>(std::lround(centre.y - size.y * 0.5f)),
                     static_cast<int>(size.x), static_cast<int>(size.y)};
  SDL_RenderCopy(m_renderer, texture, nullptr, &dst);
}

void SceneRenderer::drawImage(const Image& image, Vec2 centre, Vec2 sizePx, bool pressed) {
  Color color = image.color;
  if (pressed) {
    sizePx = sizePx * kPressedShrink;
    color = shaded(color, kPressedShade);
  }
  if (!(sizePx.x >= 0.5f && sizePx.y >= 0.5f) || sizePx.x > kLargestSprite || sizePx.y > kLargestSprite) return;
  const int w = std::max(1, static_cast<int>(std::lround(sizePx.x)));
  const int h = std::max(1, static_cast<int>(std::lround(sizePx.y)));

  if (image.glow) {
    Color glow = image.material && image.material->hasColor("_GlowColor") ? image.material->color("_GlowColor") : image.color;
    glow.a *= color.a;
    const int pad = static_cast<int>(std::ceil(glowReach(w, h)));
    copyTinted(m_sprites.get(Sprite::Glow, w, h), centre, {static_cast<float>(w + 2 * pad), static_cast<float>(h + 2 * pad)}, glow,
               SDL_BLENDMODE_ADD);
  }
  const Vec2 size{static_cast<float>(w), static_cast<float>(h)};
  switch (image.shape) {
    case Shape::Rect: {
      SDL_SetRenderDrawBlendMode(m_renderer, SDL_BLENDMODE_BLEND);
      setDrawColor(m_renderer, color);
      const SDL_FRect r{centre.x - size.x * 0.5f, centre.y - size.y * 0.5f, size.x, size.y};
      SDL_RenderFillRectF(m_renderer, &r);
      return;
    }
    case Shape::RoundedRect: copyTinted(m_sprites.get(Sprite::RoundedRect, w, h), centre, size, color, SDL_BLENDMODE_BLEND); return;
    case Shape::Disc: copyTinted(m_sprites.get(Sprite::Disc, w, h), centre, size, color, SDL_BLENDMODE_BLEND); return;
    case Shape::Diamond: copyTinted(m_sprites.get(Sprite::Diamond, w, h), centre, size, color, SDL_BLENDMODE_BLEND); return;
    case Shape::Ball: copyTinted(m_sprites.get(Sprite::Ball, w, h), centre, size, color, SDL_BLENDMODE_BLEND); return;
  }
}

void SceneRenderer::drawText(const Text& text, Vec2 anchor, float pixelSize, bool pressed) {
  const int px = static_cast<int>(std::lround(pixelSize));
  if (px < 4 || px > 512) return;
  const auto drawn = m_texts.get(text.text, px);
  if (!drawn) return;
  const float w = static_cast<float>(drawn->width);
  const float x = text.align == Align::Left ? anchor.x + w * 0.5f : text.align == Align::Right ? anchor.x - w * 0.5f : anchor.x;
  copyTinted(drawn->texture, {x, anchor.y}, {w, static_cast<float>(drawn->height)}, pressed ? shaded(text.color, 0.85f) : text.color,
             SDL_BLENDMODE_BLEND);
}

}  // namespace platform::sdl
