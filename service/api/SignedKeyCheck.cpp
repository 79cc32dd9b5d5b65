/*
 * Signs and checks application keys, a SHA-1 digest over id, secret and time. The check rebuilds
 * the signed text from its own id and secret and the time the client sent, then compares digests.
 */
#include "service/api/SignedKeyCheck.h"

#include <charconv>

#include "platform/core/Digest.h"

namespace service {
namespace {

constexpr std::size_t kDigestLength = 40;

bool isLowerHex(std::string_view text) {
  for (const char c : text)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

}  // namespace

SignedKeyCheck::SignedKeyCheck(std::string appId, std::string appKey, std::int64_t skewMs)
    : m_appId(std::move(appId)), m_appKey(std::move(appKey)), m_skewMs(skewMs) {}

std::string SignedKeyCheck::sign(std::string_view appId, std::string_view appKey, std::int64_t t) {
  const std::string count = std::to_string(t);
  std::string text;
  // For id "a", key "b" and time 5 this is "aUZbUZ5"; accepts must join the parts in the same way.
  text.append(appId).append("UZ").append(appKey).append("UZ").append(count);
  return platform::sha1Hex(text) + "." + count;
}

bool SignedKeyCheck::accepts(std::string_view appIdHeader, std::string_view keyHeader,
                             std::int64_t nowUtcMs) const {
  const bool idMatches = platform::constantTimeEquals(appIdHeader, m_appId);
  // The shortest key has 40 digits, a dot and one more character; testing the size first keeps the
  // index in range.
  if (keyHeader.size() < kDigestLength + 2 || keyHeader[kDigestLength] != '.') return false;
  const std::string_view digest = keyHeader.substr(0, kDigestLength);
  const std::string_view count = keyHeader.substr(kDigestLength + 1);
  if (!isLowerHex(digest)) return false;

  // The count is signed as the client wrote it, so only plain digits (and a leading minus) pass.
  std::int64_t t = 0;
  const auto [end, ec] = std::from_chars(count.data(), count.data() + count.size(), t);
  if (ec != std::errc() || end != count.data() + count.size()) return false;
  // With no skew, t may lie from 43,200,000 ms behind UTC to 50,400,000 ms ahead.
  if (t < nowUtcMs - kBehindUtcMs - m_skewMs || t > nowUtcMs + kAheadOfUtcMs + m_skewMs) return false;

  std::string text;
  // The text received is hashed, not the parsed number: "007" and "7" parse alike but give
  // different digests.
  text.append(m_appId).append("UZ").append(m_appKey).append("UZ").append(count);
  const bool keyMatches = platform::constantTimeEquals(platform::sha1Hex(text), digest);
  return idMatches && keyMatches;
}

}  // namespace service
