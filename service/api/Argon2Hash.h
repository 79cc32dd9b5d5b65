#pragma once
// Argon2id (Debian's libargon2), stored in the PHC string format:
// "$argon2id$v=19$m=MEMORY_KIB,t=PASSES,p=LANES$SALT$HASH" (salt and hash in unpadded base64). The text
// carries its cost, so that the cost can be raised later and older hashes still verify.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace service {

struct Argon2Cost {
  std::uint32_t memoryKiB = 19 * 1024;
  std::uint32_t passes = 2;
  std::uint32_t lanes = 1;
  bool operator==(const Argon2Cost&) const = default;
};

class Argon2Hash {
 public:
  static std::string make(std::string_view password, const Argon2Cost& cost);
  // False for a wrong password and for a text that is not such a hash, or whose cost is beyond what this
  // service would ever choose (a tampered row must not make one login take a gigabyte).
  static bool verify(std::string_view password, std::string_view stored);
  // The cost a stored text names; none when it is not an Argon2id hash of ours.
  static std::optional<Argon2Cost> costOf(std::string_view stored);
  // The work of one verification at this cost, on a password that matches nothing.
  static void spend(std::string_view password, const Argon2Cost& cost);
};

}  // namespace service
