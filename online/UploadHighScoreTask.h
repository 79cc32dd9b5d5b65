#pragma once
// Writes a new high score into the player's user record. Nothing is stored from the reply: the
// high score on the device was already raised by the landing.
#include <cstdint>
#include <string>

#include "online/JobExchange.h"
#include "tasks/Task.h"

namespace HTTPTaskQueue {

class UploadHighScoreTask : public Task {
 public:
  explicit UploadHighScoreTask(std::int32_t score) : m_highScore(score) {}

 protected:
  void PerformTask() override;

 private:
  void onUserUpdateResponse(const std::string& ret);

  std::int32_t m_highScore;
  JobExchange m_exchange{"UploadHighScoreTask"};
};

}  // namespace HTTPTaskQueue
