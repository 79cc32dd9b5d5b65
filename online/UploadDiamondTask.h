#pragma once
// Writes a new diamond count into the player's user record. The device stored the count already
// (DiamondCount); the count that the reply carries becomes the stored one, unless the device has
// changed the count again since this upload's count was made.
#include <cstdint>
#include <string>

#include "online/JobExchange.h"
#include "tasks/Task.h"

namespace HTTPTaskQueue {

class UploadDiamondTask : public Task {
 public:
  explicit UploadDiamondTask(std::int32_t diamond);

 protected:
  void PerformTask() override;

 private:
  void onUserUpdateResponse(const std::string& ret);

  std::int32_t m_diamond;
  std::uint64_t m_changeMark;  // the device's changes when this count was made (DiamondCount::Mark)
  JobExchange m_exchange{"UploadDiamondTask"};
};

}  // namespace HTTPTaskQueue
