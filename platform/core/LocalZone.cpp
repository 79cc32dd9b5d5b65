/*
 * Keeps one UTC offset for the whole process and recomputes it only when the quarter hour, TZ or
 * the zone file's modification time has changed. The mutex is held for the whole call, as all
 * threads share the cached entry.
 */
#include "platform/core/LocalZone.h"

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

namespace platform {
namespace {

constexpr std::time_t kSlotSeconds = 15 * 60;
constexpr std::time_t kZoneFileCheckSeconds = 60;
constexpr const char* kZoneFile = "/etc/localtime";

struct Cached {
  std::mutex mutex;
  bool valid = false;
  std::time_t slot = 0;  // the quarter hour of UTC the offset was worked out for
  long offset = 0;
  bool tzSet = false;  // TZ as it was then
  std::string tz;
  std::time_t zoneFileCheckedAt = 0;
  timespec zoneFileTime{};
};

Cached& cached() {
  static Cached c;
  return c;
}

timespec zoneFileTime() {
  struct stat st {};
  if (::stat(kZoneFile, &st) != 0) return {};
  // A file that cannot be read gives a zero time, so it compares equal for as long as it stays
  // unreadable.
  return st.st_mtim;
}

bool sameTz(const Cached& c, const char* tz) {
  if (!tz) return !c.tzSet;
  return c.tzSet && c.tz == tz;
}

}  // namespace

long LocalZone::offsetSeconds(std::time_t utc) {
  Cached& c = cached();
  const std::lock_guard lock(c.mutex);
  const char* tz = std::getenv("TZ");
  // Rounds down for times before 1970 too: -1 % 900 is -1, the sum is 899, and the slot is -900,
  // not 0.
  const std::time_t slot = utc - ((utc % kSlotSeconds) + kSlotSeconds) % kSlotSeconds;
  bool fresh = c.valid && c.slot == slot && sameTz(c, tz);
  if (fresh && utc - c.zoneFileCheckedAt >= kZoneFileCheckSeconds) {
    const timespec now = zoneFileTime();
    c.zoneFileCheckedAt = utc;
    fresh = now.tv_sec == c.zoneFileTime.tv_sec && now.tv_nsec == c.zoneFileTime.tv_nsec;
  }
  if (fresh) return c.offset;

  // localtime_r does not look at TZ again by itself; tzset makes it.
  ::tzset();
  std::tm local{};
  localtime_r(&utc, &local);
  c.offset = local.tm_gmtoff;
  c.slot = slot;
  c.tzSet = tz != nullptr;
  // Copied, since the environment's string may change later; when TZ is unset, tzSet keeps the old
  // text from being compared.
  if (tz) c.tz = tz;
  c.zoneFileTime = zoneFileTime();
  c.zoneFileCheckedAt = utc;
  c.valid = true;
  return c.offset;
}

}  // namespace platform
