#include "online/UploadHighScoreTask.h"

#include <optional>

#include "cloud/ApiCloudMcm.h"
#include "online/CreateUserRsp.h"
#include "online/Outbox.h"
#include "online/OwnRecord.h"
#include "online/OwnerSession.h"
#include "online/Score.h"
#include "platform/core/Log.h"
#include "platform/storage/Prefs.h"

namespace HTTPTaskQueue {

void UploadHighScoreTask::PerformTask() {
  if (m_fromOutbox) {
    const std::optional<int> waiting = Outbox::Best();
    if (!waiting) {
      // Acknowledged meanwhile (by an upload queued with the landing, or by the record read).
      m_onItsWay.Done();
      Task::PerformTask();
      return;
    }
    m_highScore = *waiting;
  }
  const auto onReply = [this](const std::string& ret) { onUserUpdateResponse(ret); };
  if (!JobExchange::ServiceConfigured()) {
    // Queued on every new value in play: with nowhere to send it, the update is not even built.
    m_exchange.SendNowhere("POST", OwnRecordAddress, onReply);
    return;
  }
  Score body;
  body.score = std::to_string(m_highScore);
  body._method = "PUT";
  OwnerSession::SendUpdate(m_exchange, ToJson(body), onReply);
}

void UploadHighScoreTask::onUserUpdateResponse(const std::string& ret) {
  platform::Log::info("onUserUpdateResponse !!! is:  ", platform::Log::Excerpt(ret));
  m_onItsWay.Done();
  m_exchange.Handle([&] {
    const std::optional<CreateUserRsp> rsp = ReadCreateUserRsp(ret);
    if (!rsp) return false;
    if (LogServiceError(*rsp)) return false;
    platform::Log::info("############# " + platform::Log::Excerpt(rsp->score.value_or("")));
    if (Outbox::BestHeld(m_highScore)) platform::Prefs::current().flushSoon();
    return true;
  });
  Task::PerformTask();
}

}  // namespace HTTPTaskQueue
