#pragma once
// Writes a new diamond count into the player's user record. The device stored the count already
// (DiamondCount); the count that the reply carries becomes the stored one and the outbox's count is
// acknowledged, unless the device has changed the count again since this upload's count was made.
#include <cstdint>
#include <string>

#include "online/JobExchange.h"
#include "online/OutboxSender.h"
#include "tasks/Task.h"

namespace HTTPTaskQueue {

class UploadDiamondTask : public Task {
 public:
  explicit UploadDiamondTask(std::int32_t diamond);
  // The upload of the count waiting in the outbox when the job's turn comes; with none waiting by
  // then, the job ends at once without a request.
  struct Waiting {};
  explicit UploadDiamondTask(Waiting) : m_fromOutbox(true) {}

  // The update's body: the count as a decimal string, and the method the service's routes expect.
  static std::string Body(std::int32_t diamond);

 protected:
  void PerformTask() override;

 private:
  void onUserUpdateResponse(const std::string& ret);

  std::int32_t m_diamond = 0;
  std::uint64_t m_changeMark = 0;  // the device's changes when this count was made (DiamondCount::Mark)
  bool m_fromOutbox = false;
  OutboxSender::OnItsWay m_onItsWay{OutboxSender::Kind::Diamonds};
  JobExchange m_exchange{"UploadDiamondTask"};
};

}  // namespace HTTPTaskQueue
