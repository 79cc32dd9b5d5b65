#include "online/JobExchange.h"

#include <exception>

#include "platform/Events.h"
#include "platform/Log.h"

namespace HTTPTaskQueue {

void JobExchange::Send(std::unique_ptr<platform::HttpRequest> request, HttpProxy::Callback onReply) {
  platform::Events::emit(
      platform::EventRecord("request").str("job", m_job).str("method", request->method()).str("url", request->url()));
  HttpProxy* proxy = HttpProxy::Instance();
  if (!proxy) {
    // Nothing could ever hand the reply back; finishing now keeps the queue going.
    platform::Log::warning(m_job + ": no HttpProxy in the scene, the request is dropped");
    request.reset();
    onReply("");
    return;
  }
  proxy->PostForReply(std::move(request), [this, onReply = std::move(onReply)](const HttpReply& reply) {
    m_status = reply.status;
    onReply(reply.text);
  });
}

bool JobExchange::Handle(const std::function<bool()>& handling) {
  bool ok = false;
  try {
    ok = handling();
  } catch (const std::exception& e) {
    platform::Log::warning(m_job + ": unreadable reply (" + platform::Log::Excerpt(e.what()) + "); nothing stored");
    ok = false;
  }
  platform::Events::emit(platform::EventRecord("reply").str("job", m_job).boolean("ok", ok).integer("status", m_status));
  return ok;
}

}  // namespace HTTPTaskQueue
