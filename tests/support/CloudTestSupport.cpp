/*
 * Points the game's configuration at a test server, drives its HTTP requests to completion and
 * computes a reference SHA-1.
 */
#include "CloudTestSupport.h"

#include <gtest/gtest.h>
#include <openssl/sha.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "platform/core/Config.h"

void UseCloudSettings(const std::string& baseUrl, const std::string& caFile, long totalTimeoutMs) {
  // The paths are added here, so baseUrl is a server's root, such as CloudProcess::rootUrl(). Both
  // strings go in unescaped and must contain no quotes or backslashes.
  const std::string toml = std::string("AppID = \"") + kTestAppId + "\"\n" + "AppKey = \"" + kTestAppKey +
                           "\"\n" + "UrlMcm = \"" + baseUrl + "/mcm/api\"\n" +
                           "UrlPush = \"" + baseUrl + "/api/push/message\"\n" + "ca_file = \"" + caFile +
                           "\"\n" + "http_connect_timeout_ms = 5000\n" +
                           "http_total_timeout_ms = " + std::to_string(totalTimeoutMs) + "\n";
  platform::Config::setCurrent(platform::Config::fromText(toml, "ORBIT_HOP_"));
}

void PumpUntilDone(const platform::HttpRequest& request) {
  const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!request.isDone() && std::chrono::steady_clock::now() < guard) {
    platform::HttpRequest::pumpAll();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // ASSERT_TRUE leaves just this function; a caller that must not go on has to check
  // HasFatalFailure().
  ASSERT_TRUE(request.isDone()) << "the request never completed";
}

std::string OpenSslSha1Hex(const std::string& bytes) {
  unsigned char digest[SHA_DIGEST_LENGTH];
  ::SHA1(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
  std::string hex;
  // Room for two digits and snprintf's closing zero. Byte 10 gives "0a", so the 20 bytes always
  // make 40 characters.
  char two[3];
  for (const unsigned char b : digest) {
    std::snprintf(two, sizeof two, "%02x", b);
    hex += two;
  }
  return hex;
}
