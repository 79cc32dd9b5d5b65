#include "online/LoginTask.h"

#include "cloud/ApiCloudMcm.h"
#include "online/AccountSettings.h"
#include "online/OwnerSession.h"
#include "platform/storage/Device.h"

namespace HTTPTaskQueue {

void LoginTask::PerformTask() {
  // The request HttpProxy::Login would build, sent through the exchange so that it is reported.
  m_exchange.Send(ApiCloudMcm::LoginUser(platform::Device::uniqueId(), AccountSettings::accountPassword()),
                  [this](const std::string& ret) { onLoginResponse(ret); });
}

void LoginTask::onLoginResponse(const std::string& ret) {
  m_exchange.Handle([&] { return OwnerSession::StoreLoginReply(ret); });
  Task::PerformTask();
}

}  // namespace HTTPTaskQueue
