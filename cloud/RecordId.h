#pragma once
// A record id of the cloud service is outside input: it comes in a reply and goes back into the
// addresses of later requests. The service's ids are short tokens of letters and digits, so the
// game takes nothing else from a reply, and whatever id it is given goes into an address as one
// percent-encoded path segment: "../x", "a/b", "a?b" or "a#b" can never name another resource.
#include <cstddef>
#include <string>
#include <string_view>

class RecordId {
 public:
  RecordId() = delete;

  static constexpr std::size_t MaxLength = 64;

  // One to MaxLength ASCII letters, digits, '-' and '_'.
  static bool IsPlainToken(std::string_view id);
  // The id a reply names, if it is a plain token. Anything else makes the whole reply unreadable:
  // throws std::runtime_error, so the job stores nothing of it.
  static const std::string& FromReply(const std::string& id);

  // The text as one path segment: every byte but ASCII letters, digits, '-' and '_' as %XX, so a
  // plain token stays exactly as it is. Dots are encoded too: ".." as it stands is a step up that
  // the HTTP client itself would resolve.
  static std::string PathSegment(std::string_view text);
};
