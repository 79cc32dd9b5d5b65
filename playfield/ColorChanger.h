#pragma once
// Tints the object's mesh with one slowly cycling colour that depends on the time and on where the
// object stands, so objects at different places cycle out of step.
#include <memory>
#include <vector>

#include "platform/Math.h"
#include "platform/Mesh.h"
#include "platform/Scene.h"

class ColorChanger : public platform::Component {
 public:
  // The cycling colour for phase m at t seconds since the scene loaded; shared with the vertex
  // variant.
  static platform::Color Cycle(float m, float t);

  // The time part of the three channels' angles (t, 0.45 t, 1.2 t) as sine and cosine, taken from
  // angles reduced to one turn: sines of a growing time would lose precision in a long session. One per tick serves every vertex.
  struct Phase {
    double sin[3], cos[3];
    static Phase at(float t);
  };
  // The same colour from the sine and cosine of m: sin(m + a) = sin m cos a + cos m sin a, so a
  // vertex whose m never changes costs no sine per tick.
  static platform::Color Cycle(double sinM, double cosM, const Phase& phase);

  void start() override;
  void update() override;

 private:
  std::shared_ptr<platform::Mesh> mesh;
};
