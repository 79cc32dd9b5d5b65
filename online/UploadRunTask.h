#pragma once
// Sends the record of the runs that reached a new best, once the service holds that best's score,
// to the service, which replays it and keeps the height it reaches as the player's verified best.
// The record waits in the outbox until then: the outbox hands it over (OutboxSender), and a good
// reply takes it out. A record the service refuses outright (a 4xx other than a missing session or
// a request to slow down) is dropped as well: sent again it would be refused again, at a replay's
// cost each time.
#include <cstdint>
#include <string>

#include "online/JobExchange.h"
#include "online/Outbox.h"
#include "online/OutboxSender.h"
#include "tasks/Task.h"

namespace HTTPTaskQueue {

class UploadRunTask : public Task {
 public:
  // The job sends the run the outbox holds when its turn comes. The token marks the upload as on its
  // way until the reply has been handled.
  explicit UploadRunTask(OutboxSender::OnItsWay token) : m_onItsWay(std::move(token)) {}

  // Whether a reply of this status means the service will never take the record.
  static bool Refusal(long status);

 protected:
  void PerformTask() override;

 private:
  void onRunResponse(const std::string& ret);

  Outbox::Run m_run;
  OutboxSender::OnItsWay m_onItsWay;
  JobExchange m_exchange{"UploadRunTask"};
};

// Queues an UploadRunTask on the default queue: the outbox's run upload.
void QueueRunUpload(const Outbox::Run& run, OutboxSender::OnItsWay token);

}  // namespace HTTPTaskQueue
