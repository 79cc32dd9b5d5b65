#pragma once
// Sends the record of the runs that reached a new best, after that best's score upload, to the
// service, which replays it and keeps the height it reaches as the player's verified best.
#include <cstdint>
#include <string>

#include "online/JobExchange.h"
#include "tasks/Task.h"

namespace HTTPTaskQueue {

class UploadRunTask : public Task {
 public:
  // run: an encoded RunRecord, opaque here.
  UploadRunTask(std::int32_t score, std::string run) : m_score(score), m_run(std::move(run)) {}

 protected:
  void PerformTask() override;

 private:
  void onRunResponse(const std::string& ret);

  std::int32_t m_score;
  std::string m_run;
  JobExchange m_exchange{"UploadRunTask"};
};

// Queues the upload of a run record that proves score on the default queue. The one way in for
// whatever keeps such uploads until they can go: it takes the record as the opaque text it was given.
void QueueRunUpload(std::int32_t score, std::string run);

}  // namespace HTTPTaskQueue
