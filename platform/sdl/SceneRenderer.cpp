/*
 * Turns a scene into pixels once per draw() call. The object tree is first sorted into two lists,
 * playfield and canvas; the playfield goes through the camera from far to near, and the canvas is
 * laid over it in tree order. Images and texts end in a tinted copy or a plain fill, meshes in
 * projected triangles. With a direct surface, a raster that exists only during the draw takes the
 * work it can, and SDL takes the rest, so the two must be kept in order on the same pixels. The
 * projected mesh buffers are shared scratch space, overwritten by each projection.
 */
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
Tint tintOf(Color c) { return {byte(c.r), byte(c.g), byte(c.b), byte(c.a)}; }
Color shaded(Color c, float f) { return {c.r * f, c.g * f, c.b * f, c.a}; }
// A button easing in fades up from a fifth of its colour and rises the last few pixels into place,
// fast at first and settling: the player sees it is not yet ready without waiting on a blank.
float easeOut(float t) { return 1.0f - (1.0f - t) * (1.0f - t); }
Color eased(Color c, float ease) { return ease >= 1.0f ? c : Color{c.r, c.g, c.b, c.a * (0.2f + 0.8f * easeOut(ease))}; }
// Pixels to add to y, so the widget starts low and rises: at 40 px tall the offset is 10 px at
// ease 0, 2.5 px at 0.5 and nothing at 1.
float easedDrop(float ease, float heightPx) { return ease >= 1.0f ? 0.0f : (1.0f - easeOut(ease)) * heightPx * 0.25f; }

void setDrawColor(SDL_Renderer* r, Color c) { SDL_SetRenderDrawColor(r, byte(c.r), byte(c.g), byte(c.b), byte(c.a)); }

// Rounds the two edges rather than the size, so that a neighbour sharing an edge meets it without
// a gap. From x = 10.4 and w = 20.2 the edges are 10 and 31, a width of 21, where rounding w alone
// would give 20.
SDL_Rect roundedRect(const Viewport& v) {
  const int x = static_cast<int>(std::lround(v.x)), y = static_cast<int>(std::lround(v.y));
  return {x, y, static_cast<int>(std::lround(v.x + v.w)) - x, static_cast<int>(std::lround(v.y + v.h)) - y};
}

}  // namespace

// The renderer and the direct surface are kept as plain pointers and not owned, so both must
// outlive this object.
SceneRenderer::SceneRenderer(SDL_Renderer* renderer, bool debug, SDL_Surface* direct)
    : m_renderer(renderer),
      m_debug(debug),
      m_sprites(direct ? nullptr : renderer),
      m_texts(direct ? nullptr : renderer),
      m_direct(direct) {}

// Drawing straight into the surface must not overtake what SDL still has queued.
void SceneRenderer::sdlDone() {
  if (m_direct) SDL_RenderFlush(m_renderer);
}

void SceneRenderer::fillRect(SDL_Rect rect, Color color) {
  // The raster is set only between the emplace and the reset in draw(); at other times, and
  // without a direct surface, SDL does the fill.
  if (m_raster) {
    m_raster->fill(rect, tintOf(color));
    return;
  }
  SDL_SetRenderDrawBlendMode(m_renderer, color.a >= 1.0f ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
  setDrawColor(m_renderer, color);
  SDL_RenderFillRect(m_renderer, &rect);
}

Viewport SceneRenderer::viewport() const {
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(m_renderer, &w, &h);
  return letterbox(w, h);
}

// With field false, a direct surface keeps its old pixels inside the viewport, so the caller must
// be sure that something opaque will cover them.
void SceneRenderer::clear(bool field) {
  m_view = viewport();
  SDL_RenderSetClipRect(m_renderer, nullptr);
  const SDL_Rect view = roundedRect(m_view);
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(m_renderer, &w, &h);
  if (m_direct) {
    // Only the bars, when there are any: the rest is drawn over anyway.
    SurfaceRaster all(m_direct, {0, 0, w, h});
    all.fill({0, 0, view.x, h}, tintOf(kBars));
    all.fill({view.x + view.w, 0, w - view.x - view.w, h}, tintOf(kBars));
    all.fill({0, 0, w, view.y}, tintOf(kBars));
    all.fill({0, view.y + view.h, w, h - view.y - view.h}, tintOf(kBars));
    if (field) all.fill(view, tintOf(kField));
    return;
  }
  SDL_SetRenderDrawBlendMode(m_renderer, SDL_BLENDMODE_NONE);
  setDrawColor(m_renderer, kBars);
  SDL_RenderClear(m_renderer);
  if (field) {
    setDrawColor(m_renderer, kField);
    SDL_RenderFillRect(m_renderer, &view);
  }
}

// Whether the farthest thing is an opaque mesh that tiles the whole view (the background grid):
// then the field colour under it would never be seen.
bool SceneRenderer::coversView(const Camera& camera) {
  // Looks only at the front item, so the playfield must already be sorted far to near.
  if (m_playfield.empty()) return false;
  const auto* filter = dynamic_cast<const MeshFilter*>(m_playfield.front().component);
  if (!filter || !filter->mesh || !projectMesh(camera, *m_playfield.front().object, *filter->mesh) || !m_meshOpaque) return false;
  float left = 1e30f, right = -1e30f, top = 1e30f, bottom = -1e30f;
  for (const SDL_Vertex& v : m_vertices) {
    left = std::min(left, v.position.x), right = std::max(right, v.position.x);
    top = std::min(top, v.position.y), bottom = std::max(bottom, v.position.y);
  }
  // The bounding box must enclose the viewport before the finer test of its area is worth making.
  if (left > m_view.x || top > m_view.y || right < m_view.x + m_view.w || bottom < m_view.y + m_view.h) return false;
  double area = 0;
  for (std::size_t i = 0; i + 2 < m_indices.size(); i += 3) {
    const SDL_FPoint a = m_vertices[static_cast<std::size_t>(m_indices[i])].position;
    const SDL_FPoint b = m_vertices[static_cast<std::size_t>(m_indices[i + 1])].position;
    const SDL_FPoint c = m_vertices[static_cast<std::size_t>(m_indices[i + 2])].position;
    // Half the cross product is the triangle's area; fabs makes the winding order irrelevant.
    area += std::fabs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) * 0.5;
  }
  // Compares the summed triangle area with the bounding box, taking the triangles not to overlap:
  // a 100 x 200 box needs at least 19980. The small allowance absorbs rounding, while a mesh with
  // real holes or slanted edges falls short.
  return area >= 0.999 * static_cast<double>(right - left) * static_cast<double>(bottom - top);
}

void SceneRenderer::draw(const Scene& scene, const DebugDraw& debug) {
  m_view = viewport();
  m_playfield.clear();
  m_canvas.clear();
  // Only roots start a walk; collect() reaches the children itself, and starting from them too
  // would draw them twice.
  for (const auto& o : scene.objects())
    if (!o->parent()) collect(*o, false, Look{});
  const Camera* camera = Camera::main(scene);
  if (camera) {
    const float camZ = camera->gameObject().worldPosition().z;
    // Depth is taken from the object's own position, so a mesh is ordered as a whole and not by
    // its vertices.
    for (auto& item : m_playfield) item.depth = item.object->worldPosition().z - camZ;
    // Far things first; equal depths keep the scene's order.
    std::stable_sort(m_playfield.begin(), m_playfield.end(), [](const Item& a, const Item& b) { return a.depth > b.depth; });
  }
  // Has to follow the sort, because coversView() reads the farthest item. Without a camera there
  // is no playfield to hide the field colour, so it is painted.
  clear(!camera || !coversView(*camera));
  const SDL_Rect clip = roundedRect(m_view);
  SDL_RenderSetClipRect(m_renderer, &clip);
  // Made after the clear, which needs to reach the bars outside this clip.
  if (m_direct) m_raster.emplace(m_direct, clip);

  if (camera) {
    drawPlayfield(*camera);
    if (m_debug) drawDebug(*camera, debug);
  }
  // Comes last so that widgets lie over the playfield and the debug lines; it runs even when the
  // scene has no camera.
  drawCanvas();

  m_raster.reset();
  SDL_RenderSetClipRect(m_renderer, nullptr);
  m_sprites.endFrame();
  m_texts.endFrame();
  ++m_frames;
}

void SceneRenderer::collect(const GameObject& object, bool underCanvas, Look look) {
  // Returning here drops the whole subtree, not just this object.
  if (!object.activeSelf() || object.destroyed()) return;
  if (object.getComponent<Canvas>()) underCanvas = true;
  // The look is passed by value, so a control affects its own object and what lies below it, not
  // its siblings. Taking the minimum keeps a child from looking further along than its parent: 0.4
  // above and 1 here stays 0.4. A disabled control leaves the inherited look alone.
  if (const auto* control = object.getComponent<Control>(); control && control->enabled()) {
    if (control->pressedTicks > 0) look.pressed = true;
    look.ease = std::min(look.ease, control->easedIn());
  }
  for (const auto& c : object.components()) {
    if (!c->enabled()) continue;
    const Component* comp = c.get();
    const bool drawable = dynamic_cast<const Image*>(comp) || dynamic_cast<const Text*>(comp) ||
                          dynamic_cast<const MeshFilter*>(comp) || dynamic_cast<const Backdrop*>(comp);
    if (!drawable) continue;
    // A backdrop fills the viewport in screen space, so it belongs to the canvas list even when no
    // Canvas is above it.
    const bool screen = underCanvas || dynamic_cast<const Backdrop*>(comp);
    (screen ? m_canvas : m_playfield).push_back({&object, comp, 0.0f, look});
  }
  for (const GameObject* child : object.children()) collect(*child, underCanvas, look);
}

SceneRenderer::Projection SceneRenderer::project(const Camera& camera, Vec3 world) const {
  // Only the camera's position enters, not a rotation: depth is the plain difference in z.
  const Vec3 d = world - camera.gameObject().worldPosition();
  if (d.z <= 1e-4f) return {{}, 0, false};
  // Pixels per world unit at this depth. With a viewport 800 px high and a half height of 5 units,
  // ppu is 80, so a point one unit above the camera's axis lands 80 px above the centre; y is
  // subtracted because screen y grows downwards.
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
    // Images and texts are projected by their centre alone and sized by the scale at that depth,
    // whereas a mesh is projected vertex by vertex.
    const Projection p = project(camera, o.worldPosition());
    if (!p.visible) continue;
    const Vec3 scale = o.worldScale();
    if (const auto* image = dynamic_cast<const Image*>(item.component))
      drawImage(*image, p.centre, {image->size.x * scale.x * p.pixelsPerUnit, image->size.y * scale.y * p.pixelsPerUnit}, item.look);
    else if (const auto* text = dynamic_cast<const Text*>(item.component))
      drawText(*text, p.centre, text->fontSize * scale.y * p.pixelsPerUnit, item.look);
  }
}

bool SceneRenderer::projectMesh(const Camera& camera, const GameObject& object, const Mesh& mesh) {
  const MeshFilter* filter = object.getComponent<MeshFilter>();
  const Color tint = filter ? filter->tint : Color{};
  const Vec3 origin = object.worldPosition();
  const Vec3 scale = object.worldScale();
  // The results stay in m_vertices, m_indices and m_meshOpaque until the next call, so a caller
  // must use them before projecting another mesh.
  m_vertices.clear();
  m_indices.clear();
  m_meshOpaque = true;
  for (std::size_t i = 0; i < mesh.vertices.size(); ++i) {
    const Vec3 v = mesh.vertices[i];
    const Projection p = project(camera, origin + Vec3{v.x * scale.x, v.y * scale.y, v.z * scale.z});
    if (!p.visible) return false;  // a mesh reaching behind the camera is not part of this game's picture
    // A mesh may carry fewer colours than vertices; the remaining ones take the default Color.
    const Color v0 = i < mesh.colors.size() ? mesh.colors[i] : Color{};
    const Color c{v0.r * tint.r, v0.g * tint.g, v0.b * tint.b, v0.a * tint.a};
    // One translucent vertex is enough to have the whole mesh blended.
    m_meshOpaque = m_meshOpaque && c.a >= 1.0f;
    // One vertex is pushed for each mesh vertex, in order, which lets the mesh's triangle indices
    // be used unchanged below.
    m_vertices.push_back({{p.centre.x, p.centre.y}, sdlColor(c), {0, 0}});
  }
  for (std::size_t t = 0; t + 2 < mesh.triangles.size(); t += 3) {
    const auto a = mesh.triangles[t], b = mesh.triangles[t + 1], c = mesh.triangles[t + 2];
    // A triangle naming a vertex that does not exist is left out, and the others are still drawn.
    if (a >= m_vertices.size() || b >= m_vertices.size() || c >= m_vertices.size()) continue;
    m_indices.insert(m_indices.end(), {a, b, c});
  }
  return !m_indices.empty();
}

void SceneRenderer::drawMesh(const Camera& camera, const GameObject& object, const Mesh& mesh) {
  if (!projectMesh(camera, object, mesh)) return;
  // The raster is given opaque meshes only; translucent ones go through SDL and are flushed, so
  // that what the raster draws next lands on top of them.
  if (m_raster && m_meshOpaque) {
    m_raster->triangles(m_vertices.data(), m_indices.data(), static_cast<int>(m_indices.size()));
    return;
  }
  SDL_SetRenderDrawBlendMode(m_renderer, m_meshOpaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
  SDL_RenderGeometry(m_renderer, nullptr, m_vertices.data(), static_cast<int>(m_vertices.size()), m_indices.data(),
                     static_cast<int>(m_indices.size()));
  sdlDone();
}

void SceneRenderer::drawCanvas() {
  const float s = m_view.scale();
  for (const Item& item : m_canvas) {
    const GameObject& o = *item.object;
    if (const auto* backdrop = dynamic_cast<const Backdrop*>(item.component)) {
      // Covers the whole viewport whatever the object's own position and scale.
      fillRect(roundedRect(m_view), backdrop->color);
      continue;
    }
    // Canvas objects are placed in canvas units, the same frame the controls are hit in.
    const Vec2 centre = m_view.toPixel(o.worldPosition().xy());
    const Vec3 scale = o.worldScale();
    if (const auto* image = dynamic_cast<const Image*>(item.component))
      drawImage(*image, centre, {image->size.x * scale.x * s, image->size.y * scale.y * s}, item.look);
    else if (const auto* text = dynamic_cast<const Text*>(item.component))
      drawText(*text, centre, text->fontSize * scale.y * s, item.look);
  }
}

void SceneRenderer::drawDebug(const Camera& camera, const DebugDraw& debug) {
  SDL_SetRenderDrawBlendMode(m_renderer, SDL_BLENDMODE_BLEND);
  for (const DebugLine& l : debug.lines()) {
    const Projection a = project(camera, l.from), b = project(camera, l.to);
    // A line with either end at or behind the camera is dropped whole, not cut.
    if (!a.visible || !b.visible) continue;
    setDrawColor(m_renderer, l.color);
    SDL_RenderDrawLineF(m_renderer, a.centre.x, a.centre.y, b.centre.x, b.centre.y);
  }
  // One flush after the loop is enough, since nothing is written directly to the surface between
  // the lines.
  sdlDone();
}

void SceneRenderer::copyTinted(Painted painted, Vec2 centre, Vec2 size, Color color, SDL_BlendMode mode) {
  // Whole pixels, so a sprite painted at this size is copied one to one.
  const SDL_Rect dst{static_cast<int>(std::lround(centre.x - size.x * 0.5f)), static_cast<int>(std::lround(centre.y - size.y * 0.5f)),
                     static_cast<int>(size.x), static_cast<int>(size.y)};
  // The raster calls take a position but no target size, so they serve only when the picture
  // already has the exact size; otherwise the texture is copied and SDL scales it.
  if (m_raster && painted.surface && painted.surface->w == dst.w && painted.surface->h == dst.h) {
    if (mode == SDL_BLENDMODE_ADD)
      m_raster->add(painted.surface, dst.x, dst.y, tintOf(color));
    else
      m_raster->blend(painted.surface, dst.x, dst.y, tintOf(color));
    return;
  }
  SDL_Texture* texture = painted.texture;
  if (!texture) return;
  // The tint and blend mode stay on a texture after a copy, and the cache is asked by shape and
  // size, not colour, so they are set anew each time.
  SDL_SetTextureColorMod(texture, byte(color.r), byte(color.g), byte(color.b));
  SDL_SetTextureAlphaMod(texture, byte(color.a));
  SDL_SetTextureBlendMode(texture, mode);
  SDL_RenderCopy(m_renderer, texture, nullptr, &dst);
}

void SceneRenderer::drawImage(const Image& image, Vec2 centre, Vec2 sizePx, Look look) {
  Color color = eased(image.color, look.ease);
  // Taken from the size before the pressed shrink, so pressing does not change how far the widget
  // has still to rise.
  centre.y += easedDrop(look.ease, sizePx.y);
  if (look.pressed) {
    // The centre stays put, so a pressed widget shrinks evenly from all sides: 100 px becomes 94.
    sizePx = sizePx * kPressedShrink;
    color = shaded(color, kPressedShade);
  }
  // Written as a negated test so that NaN sizes are turned away too, along with negative and
  // vanishing ones.
  if (!(sizePx.x >= 0.5f && sizePx.y >= 0.5f) || sizePx.x > kLargestSprite || sizePx.y > kLargestSprite) return;
  const int w = std::max(1, static_cast<int>(std::lround(sizePx.x)));
  const int h = std::max(1, static_cast<int>(std::lround(sizePx.y)));

  // Drawn before the shape, which then lies over its own glow.
  if (image.glow) {
    Color glow = image.material && image.material->hasColor("_GlowColor") ? image.material->color("_GlowColor") : image.color;
    // The glow takes on the eased alpha and so fades in with its widget.
    glow.a *= color.a;
    const int pad = static_cast<int>(std::ceil(glowReach(w, h)));
    // An opaque round disc will hide the middle of its glow, so the ring alone is enough.
    const bool covered = image.shape == Shape::Disc && color.a >= 1.0f && w == h;
    // The padding is added on both sides: a 40 px disc with a reach of 9.2 gets a pad of 10 and a
    // 60 px glow around the same centre.
    copyTinted(m_sprites.get(covered ? Sprite::GlowRing : Sprite::Glow, w, h), centre, {static_cast<float>(w + 2 * pad), static_cast<float>(h + 2 * pad)}, glow,
               SDL_BLENDMODE_ADD);
  }
  const Vec2 size{static_cast<float>(w), static_cast<float>(h)};
  switch (image.shape) {
    case Shape::Rect:
      fillRect({static_cast<int>(std::lround(centre.x - size.x * 0.5f)), static_cast<int>(std::lround(centre.y - size.y * 0.5f)), w, h},
               color);
      return;
    case Shape::RoundedRect: copyTinted(m_sprites.get(Sprite::RoundedRect, w, h), centre, size, color, SDL_BLENDMODE_BLEND); return;
    case Shape::Disc: copyTinted(m_sprites.get(Sprite::Disc, w, h), centre, size, color, SDL_BLENDMODE_BLEND); return;
    case Shape::Diamond: copyTinted(m_sprites.get(Sprite::Diamond, w, h), centre, size, color, SDL_BLENDMODE_BLEND); return;
    case Shape::Ball: copyTinted(m_sprites.get(Sprite::Ball, w, h), centre, size, color, SDL_BLENDMODE_BLEND); return;
  }
}

void SceneRenderer::drawText(const Text& text, Vec2 anchor, float pixelSize, Look look) {
  int px = static_cast<int>(std::lround(pixelSize));
  if (px < 4 || px > 512) return;
  auto drawn = m_texts.get(text.text, px);
  if (!drawn) return;
  // The limit is scaled like the font: maxWidth 100 at fontSize 20, drawn at 40 px, allows 200 px.
  // A text 300 px wide is then rendered again at floor(40 * 200 / 300) = 26 px, not squeezed, so
  // its letters keep their shape. A maxWidth of zero means no limit.
  if (text.maxWidth > 0 && text.fontSize > 0) {
    const float widest = text.maxWidth * pixelSize / text.fontSize;
    if (static_cast<float>(drawn->width) > widest) {
      px = static_cast<int>(std::floor(static_cast<float>(px) * widest / static_cast<float>(drawn->width)));
      if (px < 4) return;
      drawn = m_texts.get(text.text, px);
      if (!drawn) return;
    }
  }
  const float w = static_cast<float>(drawn->width);
  // copyTinted() wants a centre, so a left or right anchor is moved by half the drawn width.
  const float x = text.align == Align::Left ? anchor.x + w * 0.5f : text.align == Align::Right ? anchor.x - w * 0.5f : anchor.x;
  const Color color = eased(look.pressed ? shaded(text.color, 0.85f) : text.color, look.ease);
  // A label drops with its button, by the button's share: the label is about half its height.
  const float y = anchor.y + easedDrop(look.ease, pixelSize * 2.0f);
  copyTinted({drawn->surface, drawn->texture}, {x, y}, {w, static_cast<float>(drawn->height)}, color, SDL_BLENDMODE_BLEND);
}

}  // namespace platform::sdl
