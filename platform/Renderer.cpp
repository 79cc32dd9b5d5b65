/*
 * Forwards debug lines to the current engine, kept only while collecting.
 */
#include "platform/Renderer.h"

#include "platform/Engine.h"

namespace platform {

void DebugDraw::line(Vec3 from, Vec3 to, Color color) { Engine::current().debug().add({from, to, color}); }

}  // namespace platform
