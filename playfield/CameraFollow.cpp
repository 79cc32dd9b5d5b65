/*
 * Each update moves the camera's height part of the way to the active planet's height plus lead; x
 * and z stay.
 */
#include "playfield/CameraFollow.h"

#include "game/GameManager.h"
#include "platform/Time.h"

platform::Vec3 CameraFollow::Glide(platform::Vec3 current, float targetY, float smoothFactor, float deltaTime) {
  // With smoothFactor 1 and a 0.02 s frame, a gap of 10 units shrinks by 0.2.
  return platform::lerpClamped(current, {current.x, targetY, current.z}, smoothFactor * deltaTime);
}

void CameraFollow::update() {
  GameManager* gm = GameManager::Instance;
  if (!gm || !gm->activeStella) return;
  platform::GameObject& cam = gameObject();
  const platform::Vec3 here = cam.worldPosition();
  targetPos = {here.x, gm->activeStella->worldPosition().y + lead, here.z};
  cam.setWorldPosition(Glide(here, targetPos.y, smooth, platform::Time::deltaTime()));
}
