#pragma once
// Passwords are kept only as salted Argon2id hashes (Argon2Hash). The hashes of the first releases
// (PBKDF2, Pbkdf2Hash) still verify and are replaced at the owner's next successful login.
#include <string>
#include <string_view>

#include "service/api/Argon2Hash.h"

namespace service {

class PasswordHasher {
 public:
  // OWASP's first choice for Argon2id: 19 MiB, two passes, one lane.
  static constexpr Argon2Cost kCost{19 * 1024, 2, 1};

  explicit PasswordHasher(Argon2Cost cost = kCost) : m_cost(cost) {}

  std::string hash(std::string_view password) const;
  // False for a wrong password and for a stored text that is not one of our hashes.
  static bool verify(std::string_view password, std::string_view stored);
  // True when a stored hash is not Argon2id at this hasher's cost: the next successful login replaces it.
  bool outdated(std::string_view stored) const;
  // Always false, after the work verify does on a hash of this hasher's cost: a login for a user name
  // that does not exist takes as long as one with a wrong password.
  bool verifyUnknown(std::string_view password) const;

 private:
  Argon2Cost m_cost;
};

}  // namespace service
