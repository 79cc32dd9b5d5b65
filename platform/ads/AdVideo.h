#pragma once
// The house video that the stand-in ad SDK plays: scene objects under a canvas of their own, made
// last so that they lie over the game and their controls take presses first. A full-screen
// control ("ad-video") keeps presses on the video from reaching the panels beneath it. The same
// objects run headless; only the drawing is missing there.
#include <functional>
#include <string>

#include "platform/Scene.h"
#include "platform/Ui.h"

namespace platform {

class AdVideo {
 public:
  // lengthTicks > 0; the skip control appears once skipAfterTicks have passed (never if it is not
  // less than the length). fps turns ticks into the seconds of the countdown.
  AdVideo(Scene& scene, const std::string& placement, int lengthTicks, int skipAfterTicks, int fps,
          std::function<void()> onSkip, std::function<void()> onCallToAction);
  ~AdVideo();
  AdVideo(const AdVideo&) = delete;
  AdVideo& operator=(const AdVideo&) = delete;

  // Shows the video as it is after this many ticks of playing.
  void show(int elapsedTicks);
  // The call to action was taken: the control says so.
  void markClicked();

  GameObject* root() const { return m_root.get(); }

 private:
  Scene& m_scene;
  ObjectRef m_root;
  ObjectRef m_card;
  ObjectRef m_ball;
  ObjectRef m_skip;
  Text* m_countdown = nullptr;
  Text* m_ctaLabel = nullptr;
  Image* m_cardImage = nullptr;
  int m_lengthTicks;
  int m_skipAfterTicks;
  int m_fps;
};

}  // namespace platform
