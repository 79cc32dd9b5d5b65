#pragma once
// Logs in with the device id and the fixed password and keeps only the record id of the account.
#include <string>

#include "online/JobExchange.h"
#include "tasks/Task.h"

namespace HTTPTaskQueue {

class LoginTask : public Task {
 public:
  LoginTask() = default;

 protected:
  void PerformTask() override;

 private:
  void onLoginResponse(const std::string& ret);

  JobExchange m_exchange{"LoginTask"};
};

}  // namespace HTTPTaskQueue
