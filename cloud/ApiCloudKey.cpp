/*
 * Looks every setting up in the current configuration at each call, with an empty string as the
 * fallback, and builds the signed key and the headers on top of those lookups, so nothing is
 * cached between requests.
 */
#include "cloud/ApiCloudKey.h"

#include "cloud/Helper.h"
#include "platform/core/Config.h"

std::string ApiCloudKey::AppID() { return platform::Config::current().string("AppID", ""); }
std::string ApiCloudKey::AppKey() { return platform::Config::current().string("AppKey", ""); }
std::string ApiCloudKey::UrlPush() { return platform::Config::current().string("UrlPush", ""); }
std::string ApiCloudKey::UrlMcm() { return platform::Config::current().string("UrlMcm", ""); }

std::string ApiCloudKey::X_APICloud_AppKey() { return Helper::GenerateEncryptKey(AppID(), AppKey()); }

platform::HttpHeaders ApiCloudKey::Headers() {
  return {{"Content-Type", "application/json"},
          {"X-APICloud-AppId", AppID()},
          {"X-APICloud-AppKey", X_APICloud_AppKey()}};
}
