#pragma once
// Reads the account's user record and copies the player's name, high score and diamond count onto
// the device, replacing what was stored, and shows the diamond count. A diamond count changed on
// the device while the read was on its way stays (DiamondCount); its upload follows.
#include <cstdint>
#include <string>

#include "online/JobExchange.h"
#include "tasks/Task.h"

namespace HTTPTaskQueue {

class GetUserTask : public Task {
 public:
  GetUserTask() = default;

 protected:
  void PerformTask() override;

 private:
  void onCallback(const std::string& ret);

  JobExchange m_exchange{"GetUserTask"};
  std::uint64_t m_diamondMark = 0;  // the device's diamond changes when the read went out
};

}  // namespace HTTPTaskQueue
