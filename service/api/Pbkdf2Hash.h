#pragma once
// The hashes of the first releases: salted PBKDF2-HMAC-SHA256, stored as
// "pbkdf2-sha256$ITERATIONS$SALT$HASH". Still verified, so that no account is lost; a login that verifies
// one stores the password again under the current scheme.
#include <string>
#include <string_view>

namespace service {

class Pbkdf2Hash {
 public:
  static constexpr std::string_view kPrefix = "pbkdf2-sha256$";

  static bool isOne(std::string_view stored) { return stored.substr(0, kPrefix.size()) == kPrefix; }
  // False for a wrong password and for a text that is not such a hash (or asks for absurd work).
  static bool verify(std::string_view password, std::string_view stored);
  // A new hash of this scheme, for stores made before the current one (tests and benchmarks).
  static std::string make(std::string_view password, int iterations);
};

}  // namespace service
