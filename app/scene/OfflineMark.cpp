/*
 * Finds the mark once, then sets its visibility from HttpProxy on every update.
 */
#include "app/scene/OfflineMark.h"

#include "tasks/HttpProxy.h"

void OfflineMark::start() {
  m_mark = gameObject().find("offline");
  update();
}

void OfflineMark::update() {
  if (m_mark) m_mark->setActive(!HttpProxy::ServiceReachable());
}
