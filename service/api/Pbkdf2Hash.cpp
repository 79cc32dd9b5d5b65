/*
 * Derives salted PBKDF2 hashes with OpenSSL and packs count, salt and hash into one text.
 * Verifying takes that text apart, derives again with the same count and salt, and compares the
 * hex digits.
 */
#include "service/api/Pbkdf2Hash.h"

#include <openssl/evp.h>

#include <charconv>
#include <stdexcept>
#include <vector>

#include "platform/core/Digest.h"

namespace service {
namespace {

constexpr std::size_t kSaltBytes = 16;
constexpr std::size_t kHashBytes = 32;
constexpr int kMaxIterations = 10000000;

std::string derive(std::string_view password, std::string_view salt, int iterations) {
  std::vector<unsigned char> out(kHashBytes);
  if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                        reinterpret_cast<const unsigned char*>(salt.data()), static_cast<int>(salt.size()),
                        iterations, EVP_sha256(), static_cast<int>(out.size()), out.data()) != 1)
    throw std::runtime_error("PBKDF2 failed");
  static constexpr char digits[] = "0123456789abcdef";
  std::string hex;
  // High half first: the byte 0xaf becomes "af", so 32 bytes give 64 digits.
  for (const unsigned char b : out) {
    hex += digits[b >> 4];
    hex += digits[b & 0x0f];
  }
  return hex;
}

}  // namespace

std::string Pbkdf2Hash::make(std::string_view password, int iterations) {
  // The salt's hex text goes into derive as it stands, here and in verify; decoding it on one side
  // would break every match.
  const std::string salt = platform::randomHex(kSaltBytes);
  return std::string(kPrefix) + std::to_string(iterations) + "$" + salt + "$" + derive(password, salt, iterations);
}

bool Pbkdf2Hash::verify(std::string_view password, std::string_view stored) {
  if (!isOne(stored)) return false;
  const std::string_view rest = stored.substr(kPrefix.size());
  const auto first = rest.find('$');
  // A missing first '$' makes this search fail too, so one check covers both. In "1000$ab$cd" they
  // are at 4 and 7.
  const auto second = rest.find('$', first == std::string_view::npos ? first : first + 1);
  if (second == std::string_view::npos) return false;
  const std::string_view count = rest.substr(0, first);
  int iterations = 0;
  const auto [end, ec] = std::from_chars(count.data(), count.data() + count.size(), iterations);
  // The whole field must be a number ("1000x" fails), and the upper bound caps the work before
  // derive starts.
  if (ec != std::errc() || end != count.data() + count.size() || iterations < 1 || iterations > kMaxIterations)
    return false;
  const std::string_view salt = rest.substr(first + 1, second - first - 1);
  const std::string_view expected = rest.substr(second + 1);
  return platform::constantTimeEquals(derive(password, salt, iterations), expected);
}

}  // namespace service
