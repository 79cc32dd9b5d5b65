#pragma once
// Reads the account's user record and copies the player's name, high score and diamond count onto
// the device, replacing what was stored, and shows the diamond count. A diamond count changed on
// the device after the read was queued stays (DiamondCount); its upload follows.
#include <cstdint>
#include <string>

#include "online/JobExchange.h"
#include "tasks/Task.h"

namespace HTTPTaskQueue {

class GetUserTask : public Task {
 public:
  // The mark is taken when the read is queued: jobs run in the order queued, so a change made after
  // this point is uploaded after the read, and the record read cannot carry it yet.
  GetUserTask();

 protected:
  void PerformTask() override;

 private:
  void onCallback(const std::string& ret);

  JobExchange m_exchange{"GetUserTask"};
  std::uint64_t m_diamondMark = 0;  // the device's diamond changes when the read was queued
};

}  // namespace HTTPTaskQueue
