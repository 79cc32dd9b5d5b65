/*
 * Makes and checks Argon2id password hashes kept as text. make salts and encodes a new hash;
 * verify first reads the cost out of the stored text with costOf and hands the text to the library
 * only if that cost is within the limits. spend does the same kind of computation and throws the
 * result away.
 */
#include "service/api/Argon2Hash.h"

#include <argon2.h>
#include <openssl/rand.h>

#include <array>
#include <charconv>
#include <stdexcept>
#include <vector>

namespace service {
namespace {

constexpr std::size_t kSaltBytes = 16;
constexpr std::size_t kHashBytes = 32;
constexpr std::string_view kPrefix = "$argon2id$v=19$";
// Far above the costs we choose, far below what would hurt.
constexpr std::uint32_t kMaxMemoryKiB = 256 * 1024;
constexpr std::uint32_t kMaxPasses = 16;
constexpr std::uint32_t kMaxLanes = 16;

// Reads "NAME=DIGITS" at the front of text and moves past it.
std::optional<std::uint32_t> number(std::string_view& text, std::string_view name) {
  if (text.substr(0, name.size()) != name) return std::nullopt;
  text.remove_prefix(name.size());
  std::uint32_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // No digits, or a number beyond 32 bits such as 4294967296, is refused rather than cut. For
  // "m=19456,t=2" the value is 19456 and text is left at ",t=2".
  if (ec != std::errc() || end == text.data()) return std::nullopt;
  text.remove_prefix(static_cast<std::size_t>(end - text.data()));
  return value;
}

std::array<unsigned char, kSaltBytes> freshSalt() {
  std::array<unsigned char, kSaltBytes> salt{};
  // RAND_bytes returns 1 on success; without this test a failure could leave the zeroed array as
  // the salt.
  if (RAND_bytes(salt.data(), static_cast<int>(salt.size())) != 1) throw std::runtime_error("no random bytes for a salt");
  return salt;
}

}  // namespace

std::string Argon2Hash::make(std::string_view password, const Argon2Cost& cost) {
  const auto salt = freshSalt();
  // argon2_encodedlen counts the closing NUL, which is why the return below can read the buffer as
  // a C string.
  std::vector<char> encoded(argon2_encodedlen(cost.passes, cost.memoryKiB, cost.lanes, kSaltBytes, kHashBytes, Argon2_id));
  const int rc = argon2id_hash_encoded(cost.passes, cost.memoryKiB, cost.lanes, password.data(), password.size(),
                                       salt.data(), salt.size(), kHashBytes, encoded.data(), encoded.size());
  if (rc != ARGON2_OK) throw std::runtime_error(std::string("Argon2id failed: ") + argon2_error_message(rc));
  return encoded.data();
}

std::optional<Argon2Cost> Argon2Hash::costOf(std::string_view stored) {
  if (stored.substr(0, kPrefix.size()) != kPrefix) return std::nullopt;
  std::string_view rest = stored.substr(kPrefix.size());
  Argon2Cost cost;
  const auto m = number(rest, "m=");
  // Each separator is checked before it is removed, so the parameters must stand in the order m,
  // t, p with nothing else between them.
  if (!m || rest.substr(0, 1) != ",") return std::nullopt;
  rest.remove_prefix(1);
  const auto t = number(rest, "t=");
  if (!t || rest.substr(0, 1) != ",") return std::nullopt;
  rest.remove_prefix(1);
  const auto p = number(rest, "p=");
  if (!p || rest.substr(0, 1) != "$") return std::nullopt;
  cost.memoryKiB = *m;
  cost.passes = *t;
  cost.lanes = *p;
  return cost;
}

bool Argon2Hash::verify(std::string_view password, std::string_view stored) {
  const auto cost = costOf(stored);
  // The library takes memory, passes and lanes from the text itself, so the limits have to be
  // tested before the call. 262144 KiB is still accepted, 262145 is not.
  if (!cost || cost->memoryKiB > kMaxMemoryKiB || cost->passes > kMaxPasses || cost->lanes > kMaxLanes) return false;
  const std::string text(stored);  // the library wants it ended by a NUL
  return argon2id_verify(text.c_str(), password.data(), password.size()) == ARGON2_OK;
}

void Argon2Hash::spend(std::string_view password, const Argon2Cost& cost) {
  const auto salt = freshSalt();
  std::array<unsigned char, kHashBytes> out{};
  const int rc = argon2id_hash_raw(cost.passes, cost.memoryKiB, cost.lanes, password.data(), password.size(), salt.data(),
                                   salt.size(), out.data(), out.size());
  if (rc != ARGON2_OK) throw std::runtime_error(std::string("Argon2id failed: ") + argon2_error_message(rc));
}

}  // namespace service
