#include "online/UploadHighScoreTask.h"

#include <optional>

#include "cloud/ApiCloudMcm.h"
#include "online/CreateUserRsp.h"
#include "online/Score.h"
#include "platform/Log.h"
#include "platform/Prefs.h"

namespace HTTPTaskQueue {

void UploadHighScoreTask::PerformTask() {
  Score body;
  body.score = std::to_string(m_highScore);
  body._method = "PUT";
  const std::string id = platform::Prefs::current().getString("USERID", "");
  m_exchange.Send(ApiCloudMcm::UpdateAttributeOfAinstanceByID("user", ToJson(body), id),
                  [this](const std::string& ret) { onUserUpdateResponse(ret); });
}

void UploadHighScoreTask::onUserUpdateResponse(const std::string& ret) {
  platform::Log::info("onUserUpdateResponse !!! is:  " + platform::Log::Excerpt(ret));
  m_exchange.Handle([&] {
    const std::optional<CreateUserRsp> rsp = ReadCreateUserRsp(ret);
    if (!rsp) return false;
    if (LogServiceError(*rsp)) return false;
    platform::Log::info("############# " + platform::Log::Excerpt(rsp->score.value_or("")));
    return true;
  });
  Task::PerformTask();
}

}  // namespace HTTPTaskQueue
