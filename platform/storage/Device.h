#pragma once
// Device and application services: the device id, local wall-clock time, quitting.
#include <cstdint>
#include <string>

namespace platform {

class Device {
 public:
  // A stable app-specific id derived from the machine id (never the raw machine id), or the one
  // set with setUniqueId (several installs on one machine).
  static std::string uniqueId();
  static void setUniqueId(std::string id);
  // Derives the id from a machine id; exposed for tests.
  static std::string deriveId(const std::string& machineId);

  // Local wall-clock time in milliseconds since 1970-01-01 00:00 taken as a plain date: the UTC
  // count plus the device's offset from UTC, so it follows the process's TZ.
  static std::int64_t localTimeMillis();
};

}  // namespace platform
