/*
 * Drops z and keeps x and y unchanged.
 */
#include "playfield/Extensions.h"

platform::Vec2 Extensions::ToXY(platform::Vec3 pos) { return {pos.x, pos.y}; }
