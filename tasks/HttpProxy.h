#pragma once
// The component through which every job sends its request. One routine on this component waits for
// the request, decides what the reply means, releases the request and hands the job its reply once.
//
// The text a job receives: the body on success; the body as it came after a transport failure or a
// status of 400 and above ("www is error!" logged; empty after a transport failure); and for a reply
// whose "X-Error-Code" header is not "0", after the warning line, the failure notice (FailureNotice):
// an error object that every reader of records takes for the service's own error reply.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/Http.h"
#include "platform/Routine.h"
#include "platform/Scene.h"

// A finished exchange as the proxy hands it on.
struct HttpReply {
  long status = 0;   // the HTTP status; 0 when no reply came
  std::string text;  // what the job reads (see above)
};

class HttpProxy : public platform::Component {
 public:
  using Callback = std::function<void(const std::string&)>;
  using ReplyCallback = std::function<void(const HttpReply&)>;
  using Request = std::unique_ptr<platform::HttpRequest>;

  // None until the component has woken.
  static HttpProxy* Instance() { return s_instance; }
  // Makes another world's proxy the one (while that world runs) and returns the one that was.
  static HttpProxy* SwapInstance(HttpProxy* proxy) {
    HttpProxy* was = s_instance;
    s_instance = proxy;
    return was;
  }

  ~HttpProxy() override;
  void awake() override;

  // Starts the reply routine for this request on this component; the callback gets the text.
  void Post(Request request, Callback callback);
  // The same, handing on the status with the text.
  void PostForReply(Request request, ReplyCallback onReply);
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

  // False from a request that got no reply (or a gateway's 502 to 504: the service behind it did
  // not answer) until the next reply of the service; true before any request.
  static bool ServiceReachable() { return s_reachable; }

 private:
  // The one reply routine. Without a callback the reply is checked and dropped.
  static platform::Routine AwaitReply(Request request, ReplyCallback onReply);
  static ReplyCallback TextOnly(Callback callback);

  static HttpProxy* s_instance;
  static bool s_reachable;
};
