#pragma once
// Digests through OpenSSL: SHA-1 as lower-case hex, HMAC-SHA256, and a constant-time comparison.
// The web build has the same functions on libmd (platform/web/WebDigest.cpp).
#include <string>
#include <string_view>

namespace platform {

// SHA-1 of the bytes, as 40 lower-case hex digits. Throws std::runtime_error if OpenSSL fails.
std::string sha1Hex(std::string_view bytes);
std::string hmacSha256Hex(std::string_view key, std::string_view bytes);
bool constantTimeEquals(std::string_view a, std::string_view b);
// Cryptographically strong random bytes as lower-case hex.
std::string randomHex(std::size_t bytes);

}  // namespace platform
