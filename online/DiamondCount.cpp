#include "online/DiamondCount.h"

#include <memory>
#include <string>

#include "game/GameManager.h"
#include "game/UIManager.h"
#include "online/Outbox.h"
#include "online/UploadDiamondTask.h"
#include "platform/core/Log.h"
#include "platform/storage/Prefs.h"
#include "tasks/TaskQueue.h"

namespace {
// Only the main thread changes diamonds; the number only ever grows, so equal marks mean no change.
std::uint64_t s_changes = 0;
}  // namespace

DiamondCount::ChangedEventHandler& DiamondCount::Changed() {
  static ChangedEventHandler changed;
  return changed;
}

int DiamondCount::Stored() { return platform::Prefs::current().getInt("DIAMOND", 0); }

void DiamondCount::Change(int count) {
  // A watched run's pickups are the watched player's, and theirs alone: shown, never counted or sent.
  if (GameManager::Instance && GameManager::Instance->spectator()) {
    platform::Prefs::current().setInt("DIAMOND", count);
    if (UIManager::Instance) UIManager::Instance->ShowDiamonds(std::to_string(count));
    return;
  }
  ++s_changes;
  platform::Prefs& prefs = platform::Prefs::current();
  prefs.setInt("DIAMOND", count);
  Outbox::HoldDiamonds(count);
  // On disk within moments, by the store's writer: the tick does not wait for the fsyncs.
  prefs.flushSoon();
  Changed().raise(count);
  HTTPTaskQueue::TaskQueue::Default().AddTask(std::make_unique<HTTPTaskQueue::UploadDiamondTask>(count));
}

std::uint64_t DiamondCount::Mark() { return s_changes; }

bool DiamondCount::FromService(int count, std::uint64_t mark) {
  // If a job took mark 4 and a pickup then raised the counter to 5, the reply describes the count
  // before the pickup and is dropped.
  if (mark != s_changes) {
    platform::Log::info("the service's diamond count " + std::to_string(count) +
                        " came after a newer change on the device; the device keeps " + std::to_string(Stored()));
    return false;
  }
  platform::Prefs::current().setInt("DIAMOND", count);
  return true;
}

bool DiamondCount::FromRecord(int count, std::uint64_t mark) {
  if (Outbox::Diamonds()) {
    platform::Log::info("the device's diamond count " + std::to_string(Stored()) +
                        " is not acknowledged yet; it stays over the service's " + std::to_string(count));
    return false;
  }
  return FromService(count, mark);
}
