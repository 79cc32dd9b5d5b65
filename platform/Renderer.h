#pragma once
// The draw step: a backend draws the scene. Debug lines are collected only while a backend asks
// for them (--debug), and then drawn every tick.
#include <vector>

#include "platform/Math.h"
#include "platform/Scene.h"

namespace platform {

struct DebugLine {
  Vec3 from, to;
  Color color;
};

class DebugDraw {
 public:
  DebugDraw() { m_lines.reserve(32); }
  static void line(Vec3 from, Vec3 to, Color color);
  void add(const DebugLine& l) {
    if (m_collecting) m_lines.push_back(l);
  }
  void setCollecting(bool on) { m_collecting = on; }
  bool collecting() const { return m_collecting; }
  const std::vector<DebugLine>& lines() const { return m_lines; }
  void clear() { m_lines.clear(); }

 private:
  std::vector<DebugLine> m_lines;
  bool m_collecting = false;
};

class Renderer {
 public:
  virtual ~Renderer() = default;
  virtual void draw(const Scene& scene, const DebugDraw& debug) = 0;
};

}  // namespace platform
