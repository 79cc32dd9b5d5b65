/*
 * Carries a job's request to the proxy and its reply back, and reports both as events. Send or
 * SendNowhere counts the request and hands the reply to the callback; from there the job calls
 * Handle, which runs its reading of the reply, emits the outcome and passes it on to OutboxSender.
 * The exchange keeps the status and the request count between the two steps.
 */
#include "online/JobExchange.h"

#include <exception>
#include <utility>

#include "cloud/ApiCloudKey.h"
#include "online/OutboxSender.h"
#include "platform/Events.h"
#include "platform/core/Log.h"

namespace HTTPTaskQueue {

void JobExchange::Send(std::unique_ptr<platform::HttpRequest> request, HttpProxy::Callback onReply) {
  ++s_sent;
  ++m_requests;
  platform::Events::emit(
      platform::EventRecord("request").str("job", m_job).str("method", request->method()).str("url", request->url()));
  HttpProxy* proxy = HttpProxy::Instance();
  if (!proxy) {
    request.reset();
    DroppedWithoutProxy(onReply);
    return;
  }
  proxy->PostForReply(std::move(request), [this, onReply = std::move(onReply)](const HttpReply& reply) {
    // Stored before the callback, because the jobs call Handle inside it and Handle reports this
    // status.
    m_status = reply.status;
    onReply(reply.text);
  });
}

bool JobExchange::ServiceConfigured() { return !ApiCloudKey::UrlMcm().empty(); }

void JobExchange::SendNowhere(std::string_view method, const std::function<std::string()>& address,
                              const HttpProxy::Callback& onReply) {
  ++s_sent;
  ++m_requests;
  if (platform::Events::enabled())
    platform::Events::emit(platform::EventRecord("request")
                               .str("job", m_job)
                               .str("method", method)
                               .str("url", platform::HttpRequest::encodeAddress(address())));
  // The callback has already run in this case; going on would run it twice.
  if (DroppedWithoutProxy(onReply)) return;
  // As the proxy's routine reports a transport failure: its line, no status, the empty text.
  m_status = 0;
  platform::Log::info(HttpProxy::FailureLine);
  if (onReply) onReply("");
}

bool JobExchange::DroppedWithoutProxy(const HttpProxy::Callback& onReply) const {
  if (HttpProxy::Instance()) return false;
  // Finishing now keeps the queue going.
  platform::Log::warning(m_job + ": no HttpProxy in the scene, the request is dropped");
  onReply("");
  return true;
}

bool JobExchange::Handle(const std::function<bool()>& handling) {
  bool ok = false;
  try {
    ok = handling();
  } catch (const std::exception& e) {
    // The exception's text can quote the reply, as the one from scoreOf does, so only an excerpt
    // is logged.
    platform::Log::warning(m_job + ": unreadable reply (" + platform::Log::Excerpt(e.what()) + "); nothing stored");
    ok = false;
  }
  // Reading the count also sets it back to 0: a request, a login and a retry before one Handle
  // report 3, and the next reply starts afresh.
  platform::Events::emit(platform::EventRecord("reply")
                             .str("job", m_job)
                             .boolean("ok", ok)
                             .integer("status", m_status)
                             .integer("requests", std::exchange(m_requests, 0)));
  // The service answering again is the moment to send what waits; a failure moves the next try on.
  if (ok)
    OutboxSender::Answered();
  else
    OutboxSender::Failed();
  return ok;
}

}  // namespace HTTPTaskQueue
