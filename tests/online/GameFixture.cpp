/*
 * Sets a game scene up on its own preference store and takes it down again, with each log line
 * between the two copied into logs.
 */
#include "GameFixture.h"

#include "platform/Events.h"
#include "platform/core/Log.h"
#include "tasks/TaskQueueTable.h"

namespace onlinetest {

void GameFixture::startGame() {
  HTTPTaskQueue::TaskQueueTable::Instance().Abort();
  platform::Events::keepInMemory(true);
  platform::Log::setQuiet(true);
  m_listener = platform::Log::addListener([this](platform::LogLevel, std::string_view text) { logs.emplace_back(text); });
  prefsPath = temp.file("prefs");
  prefs = std::make_unique<platform::Prefs>(prefsPath);
  platform::Prefs::setCurrent(prefs.get());
  engine = std::make_unique<platform::Engine>();
  scene = app::buildGame(*engine);
}

void GameFixture::TearDown() {
  // The engine goes before the store it was built on, and the current-store pointer is cleared
  // before that store is destroyed.
  engine.reset();
  platform::Prefs::setCurrent(nullptr);
  prefs.reset();
  platform::Log::removeListener(m_listener);
  platform::Log::setQuiet(false);
  platform::Events::keepInMemory(false);
  HTTPTaskQueue::TaskQueueTable::Instance().Abort();
}

}  // namespace onlinetest
