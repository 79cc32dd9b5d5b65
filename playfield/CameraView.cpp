/*
 * The camera's position, axes, field of view and aspect become four world-space corners at a given
 * distance, drawn as debug lines. The farther set is also stored each frame, and the edge getters
 * read it. Until start has found a camera, GetCorners returns all zeros and so do the edges.
 */
#include "playfield/CameraView.h"

#include "platform/Camera.h"
#include "platform/Engine.h"
#include "platform/Renderer.h"
#include "platform/core/PortableMath.h"

CameraView* CameraView::Instance = nullptr;

CameraView::~CameraView() {
  // A later awake may have put another object here, so only the current holder clears the pointer.
  if (Instance == this) Instance = nullptr;
}

void CameraView::awake() { Instance = this; }

void CameraView::start() {
  if (!theCamera) theCamera = platform::Camera::main(gameObject().scene());
  if (theCamera) tx = &theCamera->gameObject();
}

void CameraView::update() {
  // The nearer rectangle is only ever drawn as debug lines.
  if (engine().debug().collecting()) FindUpperCorners();
  FindLowerCorners();
}

CameraView::Corners CameraView::GetCorners(float distance) const {
  using platform::Vec3;
  Corners corners{};
  if (!theCamera || !tx) return corners;
  if (theCamera->fieldOfView != m_tanOf) {
    m_tanOf = theCamera->fieldOfView;
    // The field is in degrees: 60 gives tan 30°, about 0.577, so at distance 12 the half height h
    // is about 6.93.
    m_tanHalfView = platform::portable::tan(theCamera->fieldOfView * 0.5f * 0.017453292f);
  }
  const float h = m_tanHalfView * distance;
  const float wd = h * theCamera->aspect;
  const Vec3 p = tx->worldPosition();
  const Vec3 r = tx->right(), u = tx->up(), f = tx->forward();
  corners[0] = p - r * wd + u * h + f * distance;
  corners[1] = p + r * wd + u * h + f * distance;
  corners[2] = p - r * wd - u * h + f * distance;
  corners[3] = p + r * wd - u * h + f * distance;
  return corners;
}

void CameraView::DrawRectangle(const Corners& c, platform::Color color) {
  // The corners are stored row by row, so the outline runs 0, 1, 3, 2; counting straight up would
  // draw the diagonals.
  platform::DebugDraw::line(c[0], c[1], color);
  platform::DebugDraw::line(c[1], c[3], color);
  platform::DebugDraw::line(c[3], c[2], color);
  platform::DebugDraw::line(c[2], c[0], color);
}

void CameraView::FindUpperCorners() { DrawRectangle(GetCorners(upperDistance), {1, 0.92f, 0.016f, 1}); }

void CameraView::FindLowerCorners() {
  lowerCorners = GetCorners(lowerDistance);
  DrawRectangle(lowerCorners, {1, 0, 0, 1});
}
