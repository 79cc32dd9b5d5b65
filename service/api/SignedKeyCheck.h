#pragma once
// Checks the application headers of a request: the application id, and the key signed from the id,
// the secret key and the device's local time in milliseconds ("<sha1 hex>.<t>").
#include <cstdint>
#include <string>
#include <string_view>

namespace service {

class SignedKeyCheck {
 public:
  // Local time runs between UTC-12h and UTC+14h of real time; skewMs adds room for a device clock
  // that is a little off.
  static constexpr std::int64_t kBehindUtcMs = 12LL * 3600 * 1000;
  static constexpr std::int64_t kAheadOfUtcMs = 14LL * 3600 * 1000;

  SignedKeyCheck(std::string appId, std::string appKey, std::int64_t skewMs);

  // True when the id is ours and the key was signed with our secret at an acceptable time.
  bool accepts(std::string_view appIdHeader, std::string_view keyHeader, std::int64_t nowUtcMs) const;

  // The key a client signs at local time t; used by tools and tests that talk to the service.
  static std::string sign(std::string_view appId, std::string_view appKey, std::int64_t t);

 private:
  std::string m_appId;
  std::string m_appKey;
  std::int64_t m_skewMs;
};

}  // namespace service
