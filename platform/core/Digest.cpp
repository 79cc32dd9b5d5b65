/*
 * Hashes and random bytes come from OpenSSL and leave as lower-case hex through toHex, while the
 * comparison works on the raw bytes it is given. A failing OpenSSL call becomes a
 * std::runtime_error, so no caller sees a partly filled buffer.
 */
#include "platform/core/Digest.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <memory>
#include <stdexcept>
#include <vector>

#include "platform/core/Hex.h"

namespace platform {
namespace {

// Lets unique_ptr free the context on the throwing path of sha1Hex too.
struct MdCtxFree {
  void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};

}  // namespace

std::string sha1Hex(std::string_view bytes) {
  const std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha1(), nullptr) != 1 ||
      EVP_DigestUpdate(ctx.get(), bytes.data(), bytes.size()) != 1 ||
      EVP_DigestFinal_ex(ctx.get(), digest, &length) != 1)
    throw std::runtime_error("SHA-1 digest failed");
  // The buffer has room for the largest digest; length is what was written, 20 bytes for SHA-1.
  return toHex(digest, length);
}

std::string hmacSha256Hex(std::string_view key, std::string_view bytes) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (!HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
            reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), out, &length))
    throw std::runtime_error("HMAC-SHA256 failed");
  return toHex(out, length);
}

bool constantTimeEquals(std::string_view a, std::string_view b) {
  // CRYPTO_memcmp takes one length for both buffers, so unequal sizes must leave first; only the
  // contents are compared in constant time.
  if (a.size() != b.size()) return false;
  return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::string randomHex(std::size_t bytes) {
  std::vector<unsigned char> buf(bytes);
  if (RAND_bytes(buf.data(), static_cast<int>(buf.size())) != 1) throw std::runtime_error("no random bytes");
  return toHex(buf.data(), buf.size());
}

}  // namespace platform
