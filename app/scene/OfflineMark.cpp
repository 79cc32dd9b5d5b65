#include "app/scene/OfflineMark.h"

#include "tasks/HttpProxy.h"

void OfflineMark::start() { update(); }

void OfflineMark::update() {
  if (platform::GameObject* mark = gameObject().find("offline")) mark->setActive(!HttpProxy::ServiceReachable());
}
