/*
 * Connects SDL's window, input and controllers to the engine. The constructor opens the window
 * unless headless and hooks the screenshots in after the engine's draw. openWindow builds video,
 * window, renderer and scene in that order; a failure on the way leaves m_window and m_scene null,
 * which pollEvents and present take to mean there is no window. pollEvents queues input for the
 * engine, with pointer positions converted to canvas units, and present shows a frame once the
 * scene has drawn a new one.
 */
#include "platform/sdl/WindowFrontend.h"

#include "platform/core/Log.h"
#include "platform/sdl/PngImage.h"
#include "platform/sdl/WindowPlace.h"

namespace platform::sdl {

WindowFrontend::WindowFrontend(Engine& engine, const WindowOptions& options) : m_options(options) {
  engine.debug().setCollecting(options.debug);
  if (!options.headless) openWindow();
  if (!options.screenshots.empty()) {
    m_shots = std::make_shared<ScreenshotTaker>(options.screenshots, options.width, options.height, options.debug);
    if (m_scene) m_shots->useRenderer(m_renderer.get(), m_scene.get());
    // The hook stays with the engine and may be called after this frontend is gone; lock() then
    // gives null and nothing happens. A strong pointer would keep alive a taker whose raw renderer
    // and scene pointers no longer point to anything.
    std::weak_ptr<ScreenshotTaker> weak = m_shots;
    engine.addAfterDraw([weak, &engine](std::uint64_t tick) {
      if (const auto shots = weak.lock()) shots->afterDraw(engine, tick);
    });
  }
}

// Members are destroyed in reverse order of declaration, and this relies on it: the taker and the
// scene go before the renderer they use, the open pads before their subsystem, and the window
// before video.
WindowFrontend::~WindowFrontend() = default;

bool WindowFrontend::openWindow() {
  // The error is read before the resets, since further SDL calls may replace it. Release runs
  // against the order of creation: the renderer needs its window, and both need video.
  const auto noWindow = [this](const std::string& why) {
    Log::warning("window: " + why + " (" + SDL_GetError() + "); the game runs on without a window");
    m_renderer.reset();
    m_window.reset();
    m_video.reset();
    return false;
  };
  m_video = std::make_unique<SdlSubsystem>(SDL_INIT_VIDEO);
  if (!m_video->ok()) return noWindow("no display");
  // With no display SDL may still start a driver that shows nothing; unless asked for, that is no
  // display either.
  const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  if ((driver == "offscreen" || driver == "dummy" || driver == "evdev") && !SDL_getenv("SDL_VIDEODRIVER")) {
    // Starting video succeeded here, so SDL has no error of its own to report; this gives noWindow
    // a reason to log.
    SDL_SetError("SDL found only its '%s' video driver", driver.c_str());
    return noWindow("no display");
  }
  // SDL reads this hint when a texture is created, so it has to be set before the scene makes any.
  // "1" asks for linear filtering.
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (m_options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  const SDL_Rect place = placeWindow(m_options.width, m_options.height);
  m_window.reset(SDL_CreateWindow(m_options.title.c_str(), place.x, place.y, place.w, place.h, flags));
  if (!m_window) return noWindow("cannot open a window");
  rememberWindow(m_window.get());  // a window that is never moved opens here again
  if (const auto icon = decodePng(m_options.iconPng)) {
    SDL_SetWindowIcon(m_window.get(), icon.get());
  } else if (!m_options.iconPng.empty()) {
    Log::warning(std::string("window: the icon cannot be read (") + SDL_GetError() + ")");
  }
  m_renderer.reset(SDL_CreateRenderer(m_window.get(), -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC));
  // The fallback does not ask for vsync; the log line below reports what the renderer really got.
  if (!m_renderer) m_renderer.reset(SDL_CreateRenderer(m_window.get(), -1, SDL_RENDERER_SOFTWARE));
  if (!m_renderer) return noWindow("cannot draw into the window");
  SDL_SetWindowMinimumSize(m_window.get(), 135, 240);
  SDL_RendererInfo info{};
  SDL_GetRendererInfo(m_renderer.get(), &info);
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(m_renderer.get(), &w, &h);
  Log::info("window: " + std::to_string(w) + "x" + std::to_string(h) + " pixels, drawing with " + (info.name ? info.name : "?") +
            ((info.flags & SDL_RENDERER_PRESENTVSYNC) ? ", vsync" : ""));
  m_scene = std::make_unique<SceneRenderer>(m_renderer.get(), m_options.debug);
  // A game controller's buttons play as the keys do; pads already plugged in arrive as "added".
  m_pads = std::make_unique<SdlSubsystem>(SDL_INIT_GAMECONTROLLER);
  // A missing controller subsystem does not undo the window; keys and pointer still work.
  if (!m_pads->ok()) Log::info(std::string("window: no game controller support (") + SDL_GetError() + ")");
  return true;
}

void WindowFrontend::toggleFullscreen() {
  // The state comes from SDL rather than from a member, so it is right however the window got
  // there. The desktop flag contains the plain full screen bit, so either mode counts as full.
  const bool full = (SDL_GetWindowFlags(m_window.get()) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  if (SDL_SetWindowFullscreen(m_window.get(), full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) != 0)
    Log::warning(std::string("window: cannot switch full screen (") + SDL_GetError() + ")");
}

void WindowFrontend::keyDown(Engine& engine, SDL_Keycode key) {
  switch (key) {
    case SDLK_SPACE:
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      engine.input().queueKey(Key::Main);
      break;
    case SDLK_ESCAPE:
    case SDLK_AC_BACK:
      engine.input().queueKey(Key::Back);
      break;
    case SDLK_m:
      engine.input().queueKey(Key::Mute);
      break;
    case SDLK_F11:
      toggleFullscreen();
      break;
    default:
      // 1 to 9 and 0 (the tenth): the Watch control of that leaderboard row.
      if (key >= SDLK_0 && key <= SDLK_9)
        engine.input().queuePress("leaderboard-watch-" + std::to_string(key == SDLK_0 ? 10 : key - SDLK_0));
      break;
  }
}

// Goes from window points to output pixels, then to canvas units with the origin in the centre and
// y up. In a 540 x 960 window with a 1080 x 1920 output, point (270, 240) becomes pixel (540, 480)
// and then canvas (0, 240).
Vec2 WindowFrontend::toCanvas(float windowX, float windowY) const {
  // Events come in window points; a high-DPI output has more pixels than that.
  int ww = 1, wh = 1, ow = 1, oh = 1;
  SDL_GetWindowSize(m_window.get(), &ww, &wh);
  SDL_GetRendererOutputSize(m_renderer.get(), &ow, &oh);
  // The lower bound of 1 avoids dividing by zero if the window reports no size.
  const float sx = static_cast<float>(ow) / static_cast<float>(std::max(ww, 1));
  const float sy = static_cast<float>(oh) / static_cast<float>(std::max(wh, 1));
  return letterbox(ow, oh).toCanvas({windowX * sx, windowY * sy});
}

bool WindowFrontend::pollEvents(Engine& engine) {
  // False would mean that the window was closed, so a run without one keeps reporting true.
  if (!m_window) return true;
  bool open = true;
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT:
        // The loop goes on, so events queued behind the quit are still handled before false is
        // returned.
        open = false;
        break;
      case SDL_MOUSEBUTTONDOWN:
        // Touches arrive as fingers too; their mouse copies would count twice.
        if (e.button.button == SDL_BUTTON_LEFT && e.button.which != SDL_TOUCH_MOUSEID)
          engine.input().queuePointerDown(toCanvas(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
        break;
      case SDL_FINGERDOWN: {
        int ww = 1, wh = 1;
        SDL_GetWindowSize(m_window.get(), &ww, &wh);
        // Finger positions are fractions of the window, so they become points first: 0.5 across a
        // 540 point window is 270.
        engine.input().queuePointerDown(toCanvas(e.tfinger.x * static_cast<float>(ww), e.tfinger.y * static_cast<float>(wh)));
        break;
      }
      case SDL_KEYDOWN:
        if (!e.key.repeat) keyDown(engine, e.key.keysym.sym);
        break;
      case SDL_WINDOWEVENT:
        // Away from the game: a run in play pauses rather than going on unseen.
        // (A page in a tab that is not shown reports itself hidden.)
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST || e.window.event == SDL_WINDOWEVENT_MINIMIZED ||
            e.window.event == SDL_WINDOWEVENT_HIDDEN)
          engine.input().queueFocusLost();
        if (e.window.event == SDL_WINDOWEVENT_MOVED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
          rememberWindow(m_window.get());
        break;
      case SDL_APP_WILLENTERBACKGROUND:
        engine.input().queueFocusLost();
        break;
      case SDL_CONTROLLERDEVICEADDED:
        if (SDL_GameController* pad = SDL_GameControllerOpen(e.cdevice.which)) {
          Log::info(std::string("game controller: ") + (SDL_GameControllerName(pad) ? SDL_GameControllerName(pad) : "?"));
          // SDL sends button events only for controllers that are open, so the handle is kept here
          // instead of closing at the end of this block.
          m_openPads.emplace_back(pad);
        }
        break;
      case SDL_CONTROLLERBUTTONDOWN:
        if (e.cbutton.button == SDL_CONTROLLER_BUTTON_A)
          engine.input().queueKey(Key::Main);
        else if (e.cbutton.button == SDL_CONTROLLER_BUTTON_B || e.cbutton.button == SDL_CONTROLLER_BUTTON_START)
          engine.input().queueKey(Key::Back);
        break;
      default:
        break;
    }
  }
  return open;
}

void WindowFrontend::present() {
  // Ticks that drew nothing leave the count unchanged. Presenting again then would be wrong, as
  // SDL does not promise what the back buffer holds after a present.
  if (!m_scene || m_scene->framesDrawn() == m_presented) return;
  m_presented = m_scene->framesDrawn();
  SDL_RenderPresent(m_renderer.get());
}

}  // namespace platform::sdl

namespace platform {

std::unique_ptr<Frontend> makeWindowFrontend(Engine& engine, const WindowOptions& options) {
  return std::make_unique<sdl::WindowFrontend>(engine, options);
}

}  // namespace platform
