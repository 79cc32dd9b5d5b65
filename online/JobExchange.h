#pragma once
// One job's round trip to the cloud service, as the jobs share it: the request goes out through
// HttpProxy and is reported as a "request" event; the proxy hands back the reply once, and the job's
// handling of it runs through Handle, which turns a reply that cannot be read into a failed one and
// reports the outcome, with the reply's status, as a "reply" event.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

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

  // Whether a service address (UrlMcm) is configured. Without one a request has nowhere to go and
  // fails at once as a transport failure, so a job sent often may skip building and signing it.
  static bool ServiceConfigured();
  // What Send does with a request to `address` that fails without a reply, without the request:
  // the same "request" event, the proxy's failure line, the callback with the empty text at once.
  // The address is made only when events are recorded: nothing else reads it.
  void SendNowhere(std::string_view method, const std::function<std::string()>& address, const HttpProxy::Callback& onReply);

  // Runs the reply handling. It returns whether the reply was good; a reply it cannot read
  // (not JSON, wrong types, numbers that are not numbers) throws, is logged, and counts as failed.
  // Emits the "reply" event either way, with the number of requests sent for it (a refusal that
  // asked for the owner's session adds its login and the retry), then tells the outbox
  // (OutboxSender) how the service did.
  bool Handle(const std::function<bool()>& handling);

  const std::string& job() const { return m_job; }
  // Requests sent by every exchange of the process so far (benchmarks tell request ticks apart).
  static std::uint64_t RequestsSent() { return s_sent; }
  long status() const { return m_status; }
  // Puts back the status of an earlier reply that stands as the answer, after a later request in
  // between (a login) has replaced it.
  void RestoreStatus(long status) { m_status = status; }

 private:
  // With no HttpProxy nothing could ever hand the reply back: logs that and calls back at once.
  bool DroppedWithoutProxy(const HttpProxy::Callback& onReply) const;

  static inline std::uint64_t s_sent = 0;
  std::string m_job;
  long m_status = 0;  // the reply's HTTP status; 0 while none has come or after a transport failure
  int m_requests = 0;  // sent since the last handled reply
};

}  // namespace HTTPTaskQueue
