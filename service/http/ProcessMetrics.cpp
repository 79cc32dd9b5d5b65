#include "service/http/ProcessMetrics.h"

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace service {
namespace {

// Taken while the program's statics are made, before main: the unit's sandbox (ProcSubset=pid)
// hides /proc/stat, whose boot time /proc/self/stat's start tick would need.
const double kStartSeconds =
    std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();

std::string number(double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.17g", value);
  return buffer;
}

void gauge(std::string& out, const char* name, const char* help, const char* type, const std::string& value) {
  out += std::string("# HELP ") + name + " " + help + "\n# TYPE " + name + " " + type + "\n" + name + " " + value + "\n";
}

}  // namespace

std::string_view ProcessMetrics::version() { return ORBIT_VERSION; }

std::string ProcessMetrics::render() {
  std::string out;
  out += "# HELP orbit_hop_cloud_build_info The version of this build; always 1.\n"
         "# TYPE orbit_hop_cloud_build_info gauge\n"
         "orbit_hop_cloud_build_info{version=\"" + std::string(version()) + "\"} 1\n";
  gauge(out, "process_start_time_seconds", "Start time of the process since the Unix epoch, in seconds.", "gauge",
        number(kStartSeconds));

  rusage usage{};
  if (getrusage(RUSAGE_SELF, &usage) == 0) {
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    gauge(out, "process_cpu_seconds_total", "User and system CPU time spent, in seconds.", "counter",
          number(seconds(usage.ru_utime) + seconds(usage.ru_stime)));
  }

  // statm: the sizes in pages, the whole address space first, then what is resident.
  std::ifstream statm("/proc/self/statm");
  unsigned long long sizePages = 0;
  unsigned long long residentPages = 0;
  if (statm >> sizePages >> residentPages) {
    const auto page = static_cast<unsigned long long>(sysconf(_SC_PAGESIZE));
    gauge(out, "process_virtual_memory_bytes", "Virtual memory size, in bytes.", "gauge",
          std::to_string(sizePages * page));
    gauge(out, "process_resident_memory_bytes", "Resident memory size, in bytes.", "gauge",
          std::to_string(residentPages * page));
  }

  // One entry per open descriptor; the listing itself holds one more while it is read.
  std::error_code ec;
  std::filesystem::directory_iterator fds("/proc/self/fd", ec);
  if (!ec) {
    long long open = 0;
    for (; !ec && fds != std::filesystem::directory_iterator(); fds.increment(ec)) ++open;
    if (!ec) gauge(out, "process_open_fds", "Open file descriptors.", "gauge", std::to_string(open > 0 ? open - 1 : 0));
  }
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
    gauge(out, "process_max_fds", "The most file descriptors the process may open.", "gauge",
          std::to_string(limit.rlim_cur));
  return out;
}

}  // namespace service
