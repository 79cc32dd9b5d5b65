#pragma once
// The device's offset from UTC, kept instead of worked out for every log line and signed key:
// asking the C library for it (tzset, localtime_r) looks at the zone file each time.
#include <ctime>

namespace platform {

class LocalZone {
 public:
  // The offset from UTC, in seconds, that local time has at the UTC time `utc`. Worked out again
  // at once when TZ changes, when the zone file /etc/localtime has been replaced (looked at no
  // more than once a minute), and for every new quarter hour of UTC, on whose boundaries the
  // zones change their offsets (summer time).
  static long offsetSeconds(std::time_t utc);
};

}  // namespace platform
