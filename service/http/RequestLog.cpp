#include "service/http/RequestLog.h"

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>

#include <httplib.h>

#include "platform/Log.h"

namespace service {
namespace {

thread_local std::optional<std::chrono::steady_clock::time_point> t_started;

// A decoded path may hold control characters; they must not break the log into fake lines.
std::string printable(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) out += (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) ? '?' : c;
  return out;
}

}  // namespace

void RequestLog::begin() { t_started = std::chrono::steady_clock::now(); }

std::chrono::nanoseconds RequestLog::write(const std::string& client, const httplib::Request& req, const httplib::Response& res) {
  std::string took = "-";
  std::chrono::nanoseconds elapsed{0};
  if (t_started) {
    elapsed = std::chrono::steady_clock::now() - *t_started;
    const std::chrono::duration<double, std::milli> ms = elapsed;
    char text[32];
    std::snprintf(text, sizeof text, "%.2f ms", ms.count());
    took = text;
    t_started.reset();
  }
  platform::Log::info(printable(client) + " " + printable(req.method) + " " + printable(req.path) + " " + std::to_string(res.status) + " " +
                      took);
  return elapsed;
}

}  // namespace service
