#include "service/http/RequestLog.h"

#include <cstdio>
#include <string>

#include "platform/core/Log.h"

namespace service {
namespace {

// A decoded path may hold control characters; they must not break the log into fake lines.
std::string printable(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) out += (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) ? '?' : c;
  return out;
}

}  // namespace

void RequestLog::write(const HttpRequest& req, int status, std::chrono::steady_clock::duration took) {
  const std::chrono::duration<double, std::milli> ms = took;
  char text[32];
  std::snprintf(text, sizeof text, "%.2f ms", ms.count());
  platform::Log::info(printable(req.clientAddress) + " " + printable(req.method) + " " + printable(req.path) + " " + std::to_string(status) + " " + text);
}

}  // namespace service
