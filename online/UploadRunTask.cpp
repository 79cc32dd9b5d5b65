/*
 * Sends the run waiting in the outbox as one queued job. PerformTask reads the run when its turn
 * comes, and onRunResponse takes it out of the outbox after a success or a refusal; after other
 * failures it is left there for a later try. Finishing means releasing the on-its-way mark and
 * then calling Task::PerformTask, with or without a request.
 */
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

// The run passed in is not used, since the job reads the outbox itself; the token moves into the
// job, which keeps the mark alive.
void QueueRunUpload(const Outbox::Run&, OutboxSender::OnItsWay token) {
  TaskQueue::Default().AddTask(std::make_unique<UploadRunTask>(std::move(token)));
}

// For example, 404 gives true and the record is dropped, while 503 gives false and it is kept.
bool UploadRunTask::Refusal(long status) {
  // 401: the session is logged into again and the record waits for it; 408 and 429: later.
  return status >= 400 && status < 500 && status != 401 && status != 408 && status != 429;
}

void UploadRunTask::PerformTask() {
  // A newer best may have brought a newer run meanwhile, or a best without a record may have
  // replaced it: the job sends what waits now.
  const std::optional<Outbox::Run> waiting = Outbox::RunRecord();
  if (!waiting) {
    m_onItsWay.Done();
    Task::PerformTask();
    return;
  }
  // Kept as a copy so that the reply acknowledges the best that was sent, whatever the outbox
  // holds by then.
  m_run = *waiting;
  const auto onReply = [this](const std::string& ret) { onRunResponse(ret); };
  if (!JobExchange::ServiceConfigured()) {
    m_exchange.SendNowhere("POST", [] { return OwnRecordAddress() + "/run"; }, onReply);
    return;
  }
  platform::JsonWriter body;
  body.beginObject().key("score").value(std::to_string(m_run.best)).key("run").value(m_run.record).endObject();
  // The request may be made twice, the second time after a new login, so the lambda owns the body
  // text and reads USERID afresh each time.
  OwnerSession::SendAsOwner(
      m_exchange,
      [text = body.text()](const std::string& token) {
        return ApiCloudMcm::UploadRunOfInstance("user", text, platform::Prefs::current().getString("USERID", ""), token);
      },
      onReply);
}

void UploadRunTask::onRunResponse(const std::string& ret) {
  platform::Log::info("onRunResponse !!! is:  ", platform::Log::Excerpt(ret));
  m_onItsWay.Done();
  m_exchange.Handle([&] {
    // Tested before the body is read, so a refusal counts even when its body is unreadable.
    if (Refusal(m_exchange.status())) {
      platform::Log::warning("the service refused the run of " + std::to_string(m_run.best) + " (status " +
                             std::to_string(m_exchange.status()) + "); it is not sent again");
      if (Outbox::RunAcknowledged(m_run.best)) platform::Prefs::current().flushSoon();
      return false;
    }
    const std::optional<CreateUserRsp> rsp = ReadCreateUserRsp(ret);
    if (!rsp) return false;
    if (LogServiceError(*rsp)) return false;
    platform::Log::info("############# verified " + platform::Log::Excerpt(rsp->score.value_or("")));
    if (Outbox::RunAcknowledged(m_run.best)) platform::Prefs::current().flushSoon();
    return true;
  });
  Task::PerformTask();
}

}  // namespace HTTPTaskQueue
