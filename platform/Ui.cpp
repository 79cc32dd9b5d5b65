/*
 * Restacks the active children on every update, so hiding one closes its gap.
 */
#include "platform/Ui.h"

namespace platform {

void ColumnLayout::update() {
  float y = 0;
  for (GameObject* child : gameObject().children()) {
    if (!child->activeSelf()) continue;
    child->localPosition = {0, y, 0};
    y -= rowHeight;
  }
}

}  // namespace platform
