#pragma once
// A record id of the cloud service is outside input: it comes in a reply and goes back into the
// addresses of later requests. The service's ids are short tokens of letters and digits, so the
// game takes nothing else from a reply; and whatever id it is given, ApiCloudMcm puts it into an
// address as one percent-encoded path segment (HttpRequest::encodePathSegment).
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
};
