#pragma once
// Quits the application; called by the quit control.
#include "platform/Scene.h"

class ApplicationManager : public platform::Component {
 public:
  void Quit();
};
