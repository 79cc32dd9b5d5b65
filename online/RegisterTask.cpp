#include "online/RegisterTask.h"

#include <optional>

#include "cloud/ApiCloudMcm.h"
#include "cloud/Helper.h"
#include "cloud/RecordId.h"
#include "online/AccountSettings.h"
#include "online/CreateUserRsp.h"
#include "online/ReqRegisterUser.h"
#include "platform/core/Log.h"
#include "platform/storage/Device.h"
#include "platform/storage/Prefs.h"

namespace HTTPTaskQueue {

void RegisterTask::PerformTask() {
  const auto onReply = [this](const std::string& ret) { onRegisterResponse(ret); };
  if (!JobExchange::ServiceConfigured()) {
    // Fails as every job does with no service: at once and alike in every build (a browser's
    // request to no address would go to the page's own origin).
    m_exchange.SendNowhere("POST", [] { return ApiCloudMcm::ClassAddress("user"); }, onReply);
    return;
  }
  ReqRegisterUser body;
  body.username = platform::Device::uniqueId();
  body.password = AccountSettings::accountPassword();
  body.email = Helper::GetChinessName();
  m_exchange.Send(ApiCloudMcm::CreateNewInstance("user", ToJson(body)), onReply);
}

void RegisterTask::onRegisterResponse(const std::string& ret) {
  platform::Log::info("RegisterTask !!! is:  " + platform::Log::Excerpt(ret));
  std::optional<bool> result;  // none: no reply to speak of, so no callback
  m_exchange.Handle([&] {
    // A reply that cannot be read is still an answer of the service: a failed registration.
    result = false;
    const std::optional<CreateUserRsp> rsp = ReadCreateUserRsp(ret);
    if (!rsp) {
      // With no parsed reply the result goes back to none, so the callback below stays silent; the
      // two early returns after this one leave it at false.
      result.reset();
      return false;
    }
    if (LogServiceError(*rsp)) return false;
    if (!rsp->id || rsp->id->empty()) {
      platform::Log::warning("RegisterTask: the reply names no record id; nothing stored");
      return false;
    }
    const std::string& id = RecordId::FromReply(*rsp->id);
    platform::Log::info("############# " + id);
    platform::Prefs& prefs = platform::Prefs::current();
    prefs.setString("USERID", id);
    // The id is handed to the store before the result turns true, so a callback that hears true
    // can already read it.
    prefs.flush();
    result = true;
    return true;
  });
  if (result && m_resultCallback) m_resultCallback(*result);
  Task::PerformTask();
}

}  // namespace HTTPTaskQueue
