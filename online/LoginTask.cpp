#include "online/LoginTask.h"

#include <optional>

#include "cloud/ApiCloudMcm.h"
#include "cloud/RecordId.h"
#include "online/AccountSettings.h"
#include "online/CreateUserRsp.h"
#include "platform/core/Log.h"
#include "platform/storage/Device.h"
#include "platform/storage/Prefs.h"

namespace HTTPTaskQueue {

void LoginTask::PerformTask() {
  // The request HttpProxy::Login would build, sent through the exchange so that it is reported.
  m_exchange.Send(ApiCloudMcm::LoginUser(platform::Device::uniqueId(), AccountSettings::accountPassword()),
                  [this](const std::string& ret) { onLoginResponse(ret); });
}

void LoginTask::onLoginResponse(const std::string& ret) {
  m_exchange.Handle([&] {
    const std::optional<CreateUserRsp> rsp = ReadCreateUserRsp(ret);
    if (!rsp) return false;
    if (LogServiceError(*rsp)) return false;
    // An empty id would wipe the account id a registration stored.
    if (!rsp->userId || rsp->userId->empty()) {
      platform::Log::warning("LoginTask: the reply names no userId; nothing stored");
      return false;
    }
    platform::Prefs& prefs = platform::Prefs::current();
    prefs.setString("USERID", RecordId::FromReply(*rsp->userId));
    prefs.flush();
    return true;
  });
  Task::PerformTask();
}

}  // namespace HTTPTaskQueue
