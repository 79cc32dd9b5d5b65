#include "online/UploadRunTask.h"

#include <memory>
#include <optional>

#include "cloud/ApiCloudMcm.h"
#include "online/CreateUserRsp.h"
#include "online/OwnRecord.h"
#include "online/OwnerSession.h"
#include "platform/core/JsonWriter.h"
#include "platform/core/Log.h"
#include "platform/storage/Prefs.h"
#include "tasks/TaskQueue.h"

namespace HTTPTaskQueue {

void QueueRunUpload(std::int32_t score, std::string run) {
  TaskQueue::Default().AddTask(std::make_unique<UploadRunTask>(score, std::move(run)));
}

void UploadRunTask::PerformTask() {
  const auto onReply = [this](const std::string& ret) { onRunResponse(ret); };
  if (!JobExchange::ServiceConfigured()) {
    m_exchange.SendNowhere("POST", [] { return OwnRecordAddress() + "/run"; }, onReply);
    return;
  }
  platform::JsonWriter body;
  body.beginObject().key("score").value(std::to_string(m_score)).key("run").value(m_run).endObject();
  OwnerSession::SendAsOwner(
      m_exchange,
      [text = body.text()](const std::string& token) {
        return ApiCloudMcm::UploadRunOfInstance("user", text, platform::Prefs::current().getString("USERID", ""), token);
      },
      onReply);
}

void UploadRunTask::onRunResponse(const std::string& ret) {
  platform::Log::info("onRunResponse !!! is:  ", platform::Log::Excerpt(ret));
  m_exchange.Handle([&] {
    const std::optional<CreateUserRsp> rsp = ReadCreateUserRsp(ret);
    if (!rsp) return false;
    if (LogServiceError(*rsp)) return false;
    platform::Log::info("############# verified " + platform::Log::Excerpt(rsp->score.value_or("")));
    return true;
  });
  Task::PerformTask();
}

}  // namespace HTTPTaskQueue
