/*
 * Funnels text and status callbacks alike into one coroutine, AwaitReply. Post, Login and
 * RequestPost adapt their text callback through TextOnly first, while PostForReply passes its own
 * straight on. Once the request is done, the routine updates the static reachability flag and then
 * takes one of three exits: request error, error header or plain reply.
 */
#include "tasks/HttpProxy.h"

#include "cloud/ApiCloudMcm.h"
#include "cloud/Error.h"
#include "platform/core/Log.h"

HttpProxy* HttpProxy::s_instance = nullptr;
bool HttpProxy::s_reachable = true;

HttpProxy::~HttpProxy() {
  // After SwapInstance has put another proxy in place, destroying this one must leave that pointer
  // alone.
  if (s_instance == this) s_instance = nullptr;
}

void HttpProxy::awake() {
  s_instance = this;
  s_reachable = true;
  gameObject().markSurviveSceneChange();
}

void HttpProxy::Post(Request request, Callback callback) {
  startRoutine(RequestPost(std::move(request), std::move(callback)));
}

void HttpProxy::PostForReply(Request request, ReplyCallback onReply) {
  startRoutine(AwaitReply(std::move(request), std::move(onReply)));
}

void HttpProxy::Login(const std::string& username, const std::string& password, Callback callback) {
  Post(ApiCloudMcm::LoginUser(username, password), std::move(callback));
}

platform::Routine HttpProxy::RequestPost(Request request, Callback callback) {
  return AwaitReply(std::move(request), TextOnly(std::move(callback)));
}

HttpProxy::ReplyCallback HttpProxy::TextOnly(Callback callback) {
  // An absent callback stays absent: the routine tells "no callback" apart (no warning then).
  if (!callback) return nullptr;
  return [callback = std::move(callback)](const HttpReply& reply) { callback(reply.text); };
}

// Code "7" with status 400 gives the message "X-Error-Code 7" and 400 in both status fields.
std::string HttpProxy::FailureNotice(std::string_view errorCode, long status) {
  Error error;
  error.name = std::string(FailureNoticeName);
  error.status = static_cast<std::int32_t>(status);
  error.message = "X-Error-Code " + std::string(errorCode);
  error.statusCode = static_cast<std::int32_t>(status);
  return "{\"error\":" + ToJson(error) + "}";
}

// Parameters are taken by value so that the coroutine frame owns them across the wait.
platform::Routine HttpProxy::AwaitReply(Request request, ReplyCallback onReply) {
  co_await platform::WaitUntilDone{*request};
  const long status = request->status();
  // Set before any callback runs, so a job sees the verdict of its own reply: 404 or 500 gives
  // true, 0 or 503 false.
  s_reachable = status != 0 && (status < 502 || status > 504);

  // Tested before the header, so a failed request hands on its body even when X-Error-Code is set.
  if (const auto& error = request->error(); error && !error->empty()) {
    platform::Log::info(FailureLine);
    if (onReply) onReply(HttpReply{status, request->text()});
    request.reset();
    co_return;
  }

  if (const auto code = request->responseHeader("X-Error-Code"); code && *code != "0") {
    if (onReply) {
      // Inserted as they are: valid JSON only when the header and the body are.
      platform::Log::warning(platform::Log::Excerpt("{\"XError\":" + *code + ",\"Text\":" + request->text() + "}"));
      request.reset();
      onReply(HttpReply{status, FailureNotice(*code, status)});
    }
    request.reset();
    co_return;
  }

  if (onReply) onReply(HttpReply{status, request->text()});
  request.reset();
}
