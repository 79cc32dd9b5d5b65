#include "tasks/HttpProxy.h"

#include "cloud/ApiCloudMcm.h"
#include "online/Error.h"
#include "platform/JsonWriter.h"
#include "platform/Log.h"

HttpProxy* HttpProxy::s_instance = nullptr;

HttpProxy::~HttpProxy() {
  if (s_instance == this) s_instance = nullptr;
}

void HttpProxy::awake() {
  s_instance = this;
  gameObject().markSurviveSceneChange();
}

void HttpProxy::Post(Request request, Callback callback) {
  startRoutine(RequestPost(std::move(request), std::move(callback)));
}

void HttpProxy::Login(const std::string& username, const std::string& password, Callback callback) {
  Post(ApiCloudMcm::LoginUser(username, password), std::move(callback));
}

std::string HttpProxy::FailureNotice(std::string_view errorCode, long status) {
  Error error;
  error.name = std::string(FailureNoticeName);
  error.status = static_cast<std::int32_t>(status);
  error.message = "X-Error-Code " + std::string(errorCode);
  error.statusCode = static_cast<std::int32_t>(status);
  return "{\"error\":" + ToJson(error) + "}";
}

platform::Routine HttpProxy::RequestPost(Request request, Callback callback) {
  co_await platform::WaitUntilDone{*request};

  if (const auto& error = request->error(); error && !error->empty()) {
    platform::Log::info("www is error!");
    if (callback) callback(request->text());
    request.reset();
    co_return;
  }

  if (const auto code = request->responseHeader("X-Error-Code"); code && *code != "0") {
    if (callback) {
      // Inserted as they are: valid JSON only when the header and the body are.
      platform::Log::warning(platform::Log::Excerpt("{\"XError\":" + *code + ",\"Text\":" + request->text() + "}"));
      const std::string notice = FailureNotice(*code, request->status());
      request.reset();
      callback(notice);
    }
    request.reset();
    co_return;
  }

  if (callback) callback(request->text());
  request.reset();
}
