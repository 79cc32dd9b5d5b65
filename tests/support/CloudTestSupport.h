#pragma once
// Shared by the cloud tests: the game's settings pointed at a test server, and pumping requests
// until they complete.
#include <string>

#include "RecordingServer.h"
#include "platform/Http.h"

inline constexpr const char* kTestAppId = "A6000000000001";
inline constexpr const char* kTestAppKey = "0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9";

// Config::current() for a service at `baseUrl` trusted through `caFile`.
void UseCloudSettings(const std::string& baseUrl, const std::string& caFile, long totalTimeoutMs = 10000);

// Pumps until the request is done; fails the test if it never is (a generous guard, not a timing
// check: every request has its own time limit well below it).
void PumpUntilDone(const platform::HttpRequest& request);

// SHA-1 hex computed straight with OpenSSL, to check the client's own digests independently.
std::string OpenSslSha1Hex(const std::string& bytes);
