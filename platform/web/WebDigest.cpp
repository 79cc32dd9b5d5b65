// Digest.h in the browser. OpenSSL is not built for WebAssembly in Debian; libmd is, from Debian's
// own source (scripts/web-deps): the BSD SHA-1 and SHA-2 code that dpkg itself uses, small and
// long reviewed. HMAC is the RFC 2104 construction over its SHA-256; random bytes come from the
// browser's crypto.getRandomValues (emscripten's getentropy).
#include "platform/core/Digest.h"

#include <sha1.h>
#include <sha2.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "platform/core/Hex.h"

namespace platform {
namespace {

const std::uint8_t* bytesOf(std::string_view s) { return reinterpret_cast<const std::uint8_t*>(s.data()); }

std::array<std::uint8_t, SHA256_DIGEST_LENGTH> sha256(std::string_view first, std::string_view second = {}) {
  SHA2_CTX ctx;
  SHA256Init(&ctx);
  SHA256Update(&ctx, bytesOf(first), first.size());
  SHA256Update(&ctx, bytesOf(second), second.size());
  std::array<std::uint8_t, SHA256_DIGEST_LENGTH> out{};
  SHA256Final(out.data(), &ctx);
  return out;
}

}  // namespace

std::string sha1Hex(std::string_view bytes) {
  SHA1_CTX ctx;
  SHA1Init(&ctx);
  SHA1Update(&ctx, bytesOf(bytes), bytes.size());
  std::array<std::uint8_t, SHA1_DIGEST_LENGTH> digest{};
  SHA1Final(digest.data(), &ctx);
  return toHex(digest.data(), digest.size());
}

std::string hmacSha256Hex(std::string_view key, std::string_view bytes) {
  std::array<std::uint8_t, SHA256_BLOCK_LENGTH> block{};
  if (key.size() > block.size()) {
    const auto hashed = sha256(key);
    std::copy(hashed.begin(), hashed.end(), block.begin());
  } else {
    std::copy(key.begin(), key.end(), block.begin());
  }
  std::string inner(block.size(), '\0');
  std::string outer(block.size(), '\0');
  for (std::size_t i = 0; i < block.size(); ++i) {
    inner[i] = static_cast<char>(block[i] ^ 0x36);
    outer[i] = static_cast<char>(block[i] ^ 0x5c);
  }
  const auto innerHash = sha256(inner, bytes);
  const auto mac = sha256(outer, std::string_view(reinterpret_cast<const char*>(innerHash.data()), innerHash.size()));
  return toHex(mac.data(), mac.size());
}

bool constantTimeEquals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  for (std::size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

std::string randomHex(std::size_t bytes) {
  std::vector<unsigned char> buf(bytes);
  // getentropy gives at most 256 bytes a call.
  for (std::size_t done = 0; done < buf.size(); done += 256) {
    const std::size_t n = std::min<std::size_t>(256, buf.size() - done);
    if (::getentropy(buf.data() + done, n) != 0) throw std::runtime_error("no random bytes");
  }
  return toHex(buf.data(), buf.size());
}

}  // namespace platform
