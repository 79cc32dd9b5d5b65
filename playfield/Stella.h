#pragma once
// A planet: gets its random size, collider radius, colour and glow when it first starts, tells a
// landing ball how fast to circle it, and may put a circling diamond over it.
#include "platform/Scene.h"

class Stella : public platform::Component {
 public:
  float speed = 3;
  float size = 0;

  void start() override { Init(); }
  void GeneratorDiamond();

 private:
  void Init();
};
