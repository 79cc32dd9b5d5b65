#pragma once
// One job's round trip to the cloud service, as the jobs share it: the request goes out through
// HttpProxy and is reported as a "request" event; the proxy hands back the reply once, and the job's
// handling of it runs through Handle, which turns a reply that cannot be read into a failed one and
// reports the outcome, with the reply's status, as a "reply" event.
#include <functional>
#include <memory>
#include <string>

#include "platform/Http.h"
#include "tasks/HttpProxy.h"

namespace HTTPTaskQueue {

class JobExchange {
 public:
  explicit JobExchange(std::string job) : m_job(std::move(job)) {}
  JobExchange(const JobExchange&) = delete;
  JobExchange& operator=(const JobExchange&) = delete;

  // The callback always runs once: with the reply text, or with the empty text at once when there
  // is no HttpProxy to wait with. The exchange must outlive the call (it is a member of the job,
  // which lives until its reply has been handled).
  void Send(std::unique_ptr<platform::HttpRequest> request, HttpProxy::Callback onReply);

  // Runs the reply handling. It returns whether the reply was good; a reply it cannot read
  // (not JSON, wrong types, numbers that are not numbers) throws, is logged, and counts as failed.
  // Emits the "reply" event either way.
  bool Handle(const std::function<bool()>& handling);

  const std::string& job() const { return m_job; }
  long status() const { return m_status; }

 private:
  std::string m_job;
  long m_status = 0;  // the reply's HTTP status; 0 while none has come or after a transport failure
};

}  // namespace HTTPTaskQueue
