#pragma once
// Writes a new diamond count into the player's user record. The stored "DIAMOND" follows the
// service: it takes the count that the reply carries, and nothing else changes it here.
#include <cstdint>
#include <string>

#include "online/JobExchange.h"
#include "tasks/Task.h"

namespace HTTPTaskQueue {

class UploadDiamondTask : public Task {
 public:
  explicit UploadDiamondTask(std::int32_t diamond) : m_diamond(diamond) {}

 protected:
  void PerformTask() override;

 private:
  void onUserUpdateResponse(const std::string& ret);

  std::int32_t m_diamond;
  JobExchange m_exchange{"UploadDiamondTask"};
};

}  // namespace HTTPTaskQueue
