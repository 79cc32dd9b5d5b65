#pragma once
// Draws a scene with an SDL renderer (hardware or software): the playfield through the main
// camera, then the canvas widgets on top, all inside the letterboxed portrait viewport.
#include <optional>
#include <vector>

#include "platform/Camera.h"
#include "platform/Mesh.h"
#include "platform/Renderer.h"
#include "platform/Ui.h"
#include "platform/sdl/Window.h"
#include "platform/sdl/SdlHandles.h"
#include "platform/sdl/SpriteCache.h"
#include "platform/sdl/SurfaceRaster.h"
#include "platform/sdl/TextCache.h"

namespace platform::sdl {

class SceneRenderer : public Renderer {
 public:
  // With a direct surface (the renderer's own software target) the scene is drawn straight into
  // its pixels, and SDL is used only for what those loops do not cover.
  SceneRenderer(SDL_Renderer* renderer, bool debug, SDL_Surface* direct = nullptr);
  void draw(const Scene& scene, const DebugDraw& debug) override;
  // Clears the output to the bars' colour and the viewport to the field's: the start of a frame.
  void clear() { clear(true); }

  Viewport viewport() const;  // for the current output size
  bool fontCoversChinese() { return m_texts.coversChinese(); }
  std::uint64_t framesDrawn() const { return m_frames; }

 private:
  // How a control's widgets look beyond their own colours: pressed, or still easing in after
  // their panel opened (0 just opened, 1 in place).
  struct Look {
    bool pressed = false;
    float ease = 1.0f;
  };
  struct Item {
    const GameObject* object;
    const Component* component;
    float depth;  // playfield only: distance in front of the camera
    Look look;
  };
  struct Projection {
    Vec2 centre;
    float pixelsPerUnit;
    bool visible;
  };
  void clear(bool field);
  void collect(const GameObject& object, bool underCanvas, Look look);
  bool projectMesh(const Camera& camera, const GameObject& object, const Mesh& mesh);  // false: not drawn
  bool coversView(const Camera& camera);
  void sdlDone();
  void fillRect(SDL_Rect rect, Color color);
  Projection project(const Camera& camera, Vec3 world) const;

  void drawPlayfield(const Camera& camera);
  void drawMesh(const Camera& camera, const GameObject& object, const Mesh& mesh);
  void drawCanvas();
  void drawDebug(const Camera& camera, const DebugDraw& debug);
  void drawImage(const Image& image, Vec2 centre, Vec2 sizePx, Look look);
  void drawText(const Text& text, Vec2 anchor, float pixelSize, Look look);
  void copyTinted(Painted painted, Vec2 centre, Vec2 size, Color color, SDL_BlendMode mode);

  SDL_Renderer* m_renderer;
  bool m_debug;
  SpriteCache m_sprites;
  TextCache m_texts;
  SDL_Surface* m_direct;
  std::optional<SurfaceRaster> m_raster;  // during a draw into m_direct
  bool m_meshOpaque = true;
  Viewport m_view;
  std::vector<Item> m_playfield;
  std::vector<Item> m_canvas;
  std::vector<SDL_Vertex> m_vertices;
  std::vector<int> m_indices;
  std::uint64_t m_frames = 0;
};

}  // namespace platform::sdl
