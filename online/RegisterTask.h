#pragma once
// Creates the device's account: a user record named by the device id, with the fixed password and
// a newly drawn random player name. Its result callback hears true after a registration the
// service accepted and false after any failed reply; it is not called when no reply came at all.
#include <functional>
#include <string>

#include "online/JobExchange.h"
#include "tasks/Task.h"

namespace HTTPTaskQueue {

class RegisterTask : public Task {
 public:
  using ResultCallback = std::function<void(bool)>;
  explicit RegisterTask(ResultCallback resultCallback) : m_resultCallback(std::move(resultCallback)) {}

 protected:
  void PerformTask() override;

 private:
  void onRegisterResponse(const std::string& ret);

  ResultCallback m_resultCallback;
  JobExchange m_exchange{"RegisterTask"};
};

}  // namespace HTTPTaskQueue
