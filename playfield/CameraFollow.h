#pragma once
// Lets the camera glide up and down to the height of the planet of the ball's last landing.
#include "platform/Math.h"
#include "platform/Scene.h"

class CameraFollow : public platform::Component {
 public:
  float smooth = 1;
  // World units the camera aims above the planet (the scene sets it to keep the way ahead in view).
  float lead = 0;

  void update() override;

  // The camera's next world position: one frame of the glide from current towards targetY.
  static platform::Vec3 Glide(platform::Vec3 current, float targetY, float smooth, float deltaTime);

 private:
  platform::Vec3 targetPos;
};
