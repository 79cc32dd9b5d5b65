#pragma once
// Writes a new high score into the player's user record. Nothing is stored from the reply but the
// acknowledgement: the high score on the device was already raised by the landing, and a success
// takes it out of the outbox.
#include <cstdint>
#include <string>

#include "online/JobExchange.h"
#include "online/OutboxSender.h"
#include "tasks/Task.h"

namespace HTTPTaskQueue {

class UploadHighScoreTask : public Task {
 public:
  explicit UploadHighScoreTask(std::int32_t score) : m_highScore(score) {}
  // The upload of the best waiting in the outbox when the job's turn comes; with none waiting by
  // then, the job ends at once without a request.
  struct Waiting {};
  explicit UploadHighScoreTask(Waiting) : m_fromOutbox(true) {}

 protected:
  void PerformTask() override;

 private:
  void onUserUpdateResponse(const std::string& ret);

  std::int32_t m_highScore = 0;
  bool m_fromOutbox = false;
  OutboxSender::OnItsWay m_onItsWay{OutboxSender::Kind::Best};
  JobExchange m_exchange{"UploadHighScoreTask"};
};

}  // namespace HTTPTaskQueue
