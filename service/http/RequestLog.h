#pragma once
// One log line per request: the client's address, method, path (no query, so no filter contents), status
// and time taken. Never a header, a body, a password or a key.
// A request only appends its line to a buffer; a thread of the log's own writes the lines out, so a slow
// log never holds a request. The buffer is bounded: lines that do not fit are counted and said, not kept.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "service/http/HttpRequest.h"

namespace service {

class RequestLog {
 public:
  enum class Mode { All, Errors, Off };  // Errors: statuses from 400 up
  static std::optional<Mode> modeNamed(std::string_view name);  // "all", "errors", "off"

  explicit RequestLog(Mode mode, std::size_t maxPendingBytes = 4 * 1024 * 1024);
  ~RequestLog();  // writes out what is pending
  RequestLog(const RequestLog&) = delete;
  RequestLog& operator=(const RequestLog&) = delete;

  void record(const HttpRequest& req, int status, std::chrono::steady_clock::duration took);

 private:
  void loop();

  const Mode m_mode;
  const std::size_t m_maxPending;
  std::mutex m_mutex;
  std::condition_variable m_wake;
  std::string m_pending;  // whole lines, each ending in '\n'
  std::size_t m_dropped = 0;
  bool m_stopping = false;
  std::thread m_thread;  // last, so it starts after everything it uses exists
};

}  // namespace service
