#include "service/api/PasswordHasher.h"

#include <openssl/evp.h>

#include <charconv>
#include <stdexcept>
#include <vector>

#include "platform/core/Digest.h"

namespace service {
namespace {

constexpr std::string_view kScheme = "pbkdf2-sha256";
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
  for (const unsigned char b : out) {
    hex += digits[b >> 4];
    hex += digits[b & 0x0f];
  }
  return hex;
}

}  // namespace

std::string PasswordHasher::hash(std::string_view password) const {
  const std::string salt = platform::randomHex(kSaltBytes);
  return std::string(kScheme) + "$" + std::to_string(m_iterations) + "$" + salt + "$" +
         derive(password, salt, m_iterations);
}

bool PasswordHasher::verify(std::string_view password, std::string_view stored) {
  const auto first = stored.find('$');
  const auto second = stored.find('$', first == std::string_view::npos ? first : first + 1);
  const auto third = stored.find('$', second == std::string_view::npos ? second : second + 1);
  if (third == std::string_view::npos || stored.substr(0, first) != kScheme) return false;
  const std::string_view count = stored.substr(first + 1, second - first - 1);
  int iterations = 0;
  const auto [end, ec] = std::from_chars(count.data(), count.data() + count.size(), iterations);
  if (ec != std::errc() || end != count.data() + count.size() || iterations < 1 || iterations > kMaxIterations)
    return false;
  const std::string_view salt = stored.substr(second + 1, third - second - 1);
  const std::string_view expected = stored.substr(third + 1);
  return platform::constantTimeEquals(derive(password, salt, iterations), expected);
}

bool PasswordHasher::verifyUnknown(std::string_view password) const {
  static const std::string kSalt = platform::randomHex(kSaltBytes);
  const std::string derived = derive(password, kSalt, m_iterations);
  return platform::constantTimeEquals(derived, std::string(derived.size(), 'x'));
}

}  // namespace service
