// The browser build's digests (platform/web/WebDigest.cpp on libmd) against published vectors:
// SHA-1 from FIPS 180-2, HMAC-SHA256 from RFC 4231. Run by node; exit code 0 when all match.
#include <cstdio>
#include <string>

#include "platform/core/Digest.h"

namespace {

// Counts mismatches instead of stopping at the first, so one run reports them all; main turns the
// total into the exit code.
int g_failures = 0;

void expect(const char* what, const std::string& got, const std::string& want) {
  if (got == want) return;
  std::printf("FAIL %s: %s, expected %s\n", what, got.c_str(), want.c_str());
  ++g_failures;
}

}  // namespace

int main() {
  using platform::hmacSha256Hex;
  using platform::sha1Hex;
  expect("SHA-1 of nothing", sha1Hex(""), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
  expect("SHA-1 of abc", sha1Hex("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
  // The text has 56 bytes; with the padding byte and the 8-byte length that makes 65, one more
  // than a 64-byte block holds.
  expect("SHA-1 of two blocks", sha1Hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
         "84983e441c3bd26ebaae4aa1f95129e5e54670f1");
  // A million bytes fill exactly 15625 blocks, so the padding needs a block of its own.
  expect("SHA-1 of a million a", sha1Hex(std::string(1000000, 'a')), "34aa973cd4c4daa4f61eeb2bdbad27316534016f");
  expect("HMAC-SHA256 case 2", hmacSha256Hex("Jefe", "what do ya want for nothing?"),
         "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
  expect("HMAC-SHA256 case 6 (key longer than a block)",
         hmacSha256Hex(std::string(131, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First"),
         "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54");
  expect("equal texts", platform::constantTimeEquals("signed", "signed") ? "equal" : "different", "equal");
  // The texts differ only in their last character, so a comparison that stops early would miss it.
  expect("different texts", platform::constantTimeEquals("signed", "signet") ? "equal" : "different", "different");
  // The content is random, so only the length is checked: two hex digits for each of 300 bytes.
  expect("random bytes", std::to_string(platform::randomHex(300).size()), "600");
  if (g_failures == 0) std::printf("PASS: the web build's digests match the published vectors\n");
  return g_failures == 0 ? 0 : 1;
}
