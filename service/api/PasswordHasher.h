#pragma once
// Passwords are kept only as a salted PBKDF2-HMAC-SHA256 hash, stored as
// "pbkdf2-sha256$ITERATIONS$SALT$HASH" so that the cost can be raised later without losing old accounts.
#include <string>
#include <string_view>

namespace service {

class PasswordHasher {
 public:
  static constexpr int kIterations = 600000;

  explicit PasswordHasher(int iterations = kIterations) : m_iterations(iterations) {}

  std::string hash(std::string_view password) const;
  // False for a wrong password and for a stored text that is not one of our hashes.
  static bool verify(std::string_view password, std::string_view stored);
  // Always false, after the work verify does on a hash of this hasher's cost: a login for a user name
  // that does not exist takes as long as one with a wrong password.
  bool verifyUnknown(std::string_view password) const;

 private:
  int m_iterations;
};

}  // namespace service
