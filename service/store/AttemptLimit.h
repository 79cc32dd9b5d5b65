#pragma once
// A limit on attempts counted under one key (a client address, a user name, a pair of them), kept in
// the store so that every instance on it limits together. The rule is plain arithmetic on the count;
// the stores apply it inside one transaction, so that attempts made at once cannot pass it together.
#include <cstdint>
#include <string>

namespace service {

// What the store keeps under a key: the window opened at windowStartMs, the attempts counted in it and
// when the last of them was made.
struct AttemptCount {
  std::int64_t windowStartMs = 0;
  std::int64_t attempts = 0;
  std::int64_t lastMs = 0;
};

struct AttemptLimit {
  std::string key;
  std::int64_t allowed = 0;   // attempts within one window that pass at once
  std::int64_t windowMs = 0;  // a window older than this starts afresh
  // 0: past `allowed`, attempts wait for the window to end. Otherwise each further attempt waits this long
  // after the one before, twice as long each time, up to maxDelayMs: slowed, never shut out.
  std::int64_t delayMs = 0;
  std::int64_t maxDelayMs = 0;

  // The count as it stands at nowMs (a closed window counts nothing).
  AttemptCount current(const AttemptCount& stored, std::int64_t nowMs) const;
  // When the next attempt may be made; nowMs or earlier: at once.
  std::int64_t nextAllowedMs(const AttemptCount& stored, std::int64_t nowMs) const;
  // The count with one more attempt made at nowMs.
  AttemptCount with(const AttemptCount& stored, std::int64_t nowMs) const;
  // The count with one attempt given back (a login that succeeded was no failure).
  AttemptCount without(const AttemptCount& stored, std::int64_t nowMs) const;
};

}  // namespace service
