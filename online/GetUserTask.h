#pragma once
// Reads the account's user record and brings the player's name, high score and diamond count onto
// the device, and shows the diamond count. The name is replaced; the best becomes the larger of the
// device's and the service's (a larger one of the device's waits in the outbox and is sent); a
// diamond count changed on the device and not yet acknowledged stays (DiamondCount), and its
// upload follows. Otherwise the record's values replace the device's.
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
  // The best after the read: the larger of the device's and the service's.
  static void MergeBest(std::int32_t serviceBest);

  JobExchange m_exchange{"GetUserTask"};
  std::uint64_t m_diamondMark = 0;  // the device's diamond changes when the read was queued
};

}  // namespace HTTPTaskQueue
