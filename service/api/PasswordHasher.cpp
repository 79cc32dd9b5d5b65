/*
 * Makes Argon2id hashes at the hasher's cost and checks a stored hash under the scheme its prefix
 * shows.
 */
#include "service/api/PasswordHasher.h"

#include "service/api/Pbkdf2Hash.h"

namespace service {

std::string PasswordHasher::hash(std::string_view password) const { return Argon2Hash::make(password, m_cost); }

bool PasswordHasher::verify(std::string_view password, std::string_view stored) {
  // Whatever lacks the PBKDF2 prefix, malformed text included, goes on to Argon2Hash.
  if (Pbkdf2Hash::isOne(stored)) return Pbkdf2Hash::verify(password, stored);
  return Argon2Hash::verify(password, stored);
}

bool PasswordHasher::outdated(std::string_view stored) const { return Argon2Hash::costOf(stored) != m_cost; }

bool PasswordHasher::verifyUnknown(std::string_view password) const {
  Argon2Hash::spend(password, m_cost);
  return false;
}

}  // namespace service
