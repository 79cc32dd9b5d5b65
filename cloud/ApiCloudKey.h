#pragma once
// The service settings and the two identifying headers of every request: the application id and
// a key signed afresh from the id, the secret key and the current time.
#include <string>

#include "platform/Http.h"

class ApiCloudKey {
 public:
  ApiCloudKey() = delete;

  // Settings, read by name from the game's configuration (AppID, AppKey, UrlPush, UrlMcm).
  static std::string AppID();
  static std::string AppKey();
  static std::string UrlPush();
  static std::string UrlMcm();

  // A signed key made now: 40 lower-case hex digits of SHA-1(AppID "UZ" AppKey "UZ" t), ".", t.
  static std::string X_APICloud_AppKey();
  // "Content-Type", "X-APICloud-AppId", "X-APICloud-AppKey", in this order, with a new key.
  static platform::HttpHeaders Headers();
};
