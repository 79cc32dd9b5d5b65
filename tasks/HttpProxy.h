#pragma once
// The component through which every job sends its request and gets the reply text back. A routine
// on this component waits for the request, decides what the reply means, hands the text to the
// job's callback and releases the request. Every request reaches the callback (when one is given).
//
// What a callback receives:
// - success: the response body;
// - a transport failure or a status of 400 and above: the body as it came ("www is error!" is
//   logged first); an empty text after a transport failure;
// - a reply whose "X-Error-Code" header is not "0": after the warning line, the failure notice
//   (FailureNotice), an error object that every reader of records sees as the service's own error
//   reply ({"error":{"name":"X-Error-Code",...}}), so the job stores nothing and finishes.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/Http.h"
#include "platform/Routine.h"
#include "platform/Scene.h"

class HttpProxy : public platform::Component {
 public:
  using Callback = std::function<void(const std::string&)>;
  using Request = std::unique_ptr<platform::HttpRequest>;

  // None until the component has woken.
  static HttpProxy* Instance() { return s_instance; }

  ~HttpProxy() override;
  void awake() override;

  // Starts the reply routine for this request on this component.
  void Post(Request request, Callback callback);
  // Builds the login request (ApiCloudMcm::LoginUser) and starts the routine for it.
  void Login(const std::string& username, const std::string& password, Callback callback);
  // Makes the routine without starting it; the caller starts it on HttpProxy::Instance().
  platform::Routine RequestPost(Request request, Callback callback);

  // The text a callback gets for a reply with "X-Error-Code" other than "0".
  static std::string FailureNotice(std::string_view errorCode, long status);
  // The line logged for a request that failed (no reply, or a status of 400 and above).
  static constexpr std::string_view FailureLine = "www is error!";
  // The name of the failure notice's error object, for a job that wants to tell it apart.
  static constexpr std::string_view FailureNoticeName = "X-Error-Code";

 private:
  static HttpProxy* s_instance;
};
