#pragma once
// The real time as milliseconds since the Unix epoch (UTC).
#include <chrono>
#include <cstdint>

namespace service {

inline std::int64_t nowUtcMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace service
