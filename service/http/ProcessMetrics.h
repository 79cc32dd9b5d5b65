#pragma once
// What /metrics says of the process itself, in the Prometheus text format under the names its
// client libraries use: the build (orbit_hop_cloud_build_info with the version), the start time, the
// memory, the open descriptors and their limit, and the CPU time. Read from /proc/self and the C
// library at each scrape; a value that cannot be read is left out rather than shown as 0.
#include <string>
#include <string_view>

namespace service {

class ProcessMetrics {
 public:
  static std::string render();
  static std::string_view version();
};

}  // namespace service
