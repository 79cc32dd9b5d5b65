/*
 * Collects one text line per request in memory and hands the lines to the platform log from a
 * background thread. record() filters by mode, formats outside the lock and appends under it;
 * loop() swaps the whole buffer out and writes it with the lock released. Destruction sets a flag,
 * wakes the thread and waits for its final pass.
 */
#include "service/http/RequestLog.h"

#include <cstdio>

#include "platform/core/Log.h"

namespace service {
namespace {

constexpr auto kWriteEvery = std::chrono::milliseconds(50);

// A decoded path may hold control characters; they must not break the log into fake lines.
void appendPrintable(std::string& out, std::string_view text) {
  // The cast keeps UTF-8 bytes from 0x80 up from counting as negative, and so as control
  // characters, where char is signed.
  for (const char c : text) out += (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) ? '?' : c;
}

}  // namespace

std::optional<RequestLog::Mode> RequestLog::modeNamed(std::string_view name) {
  if (name == "all") return Mode::All;
  if (name == "errors") return Mode::Errors;
  if (name == "off") return Mode::Off;
  return std::nullopt;
}

RequestLog::RequestLog(Mode mode, std::size_t maxPendingBytes)
    : m_mode(mode), m_maxPending(maxPendingBytes), m_thread([this] { loop(); }) {}

RequestLog::~RequestLog() {
  {
    // Set under the lock so that loop() cannot miss it between testing the flag and going to
    // sleep.
    const std::lock_guard lock(m_mutex);
    m_stopping = true;
  }
  m_wake.notify_all();
  m_thread.join();
}

void RequestLog::record(const HttpRequest& req, int status, std::chrono::steady_clock::duration took) {
  if (m_mode == Mode::Off || (m_mode == Mode::Errors && status < 400)) return;
  const std::chrono::duration<double, std::milli> ms = took;
  char tail[48];
  // The longest int and duration fit in 48 bytes, so the closing newline that loop() splits on is
  // not cut off.
  std::snprintf(tail, sizeof tail, " %d %.2f ms\n", status, ms.count());
  std::string line;
  line.reserve(req.clientAddress.size() + req.method.size() + req.path.size() + sizeof tail);
  appendPrintable(line, req.clientAddress);
  line += ' ';
  appendPrintable(line, req.method);
  line += ' ';
  appendPrintable(line, req.path);
  line += tail;
  const std::lock_guard lock(m_mutex);
  if (m_pending.size() + line.size() > m_maxPending) {
    ++m_dropped;
    return;
  }
  m_pending += line;
}

void RequestLog::loop() {
  std::string lines;
  std::unique_lock lock(m_mutex);
  for (;;) {
    m_wake.wait_for(lock, kWriteEvery, [this] { return m_stopping; });
    const bool last = m_stopping;
    lines.clear();
    // The emptied buffer goes back to m_pending with its capacity, so the two strings take turns.
    lines.swap(m_pending);
    const std::size_t dropped = m_dropped;
    m_dropped = 0;
    lock.unlock();
    for (std::size_t at = 0; at < lines.size();) {
      const std::size_t end = lines.find('\n', at);
      platform::Log::info(std::string_view(lines).substr(at, end - at));
      at = end + 1;
    }
    if (dropped > 0)
      platform::Log::warning("request log: " + std::to_string(dropped) + " lines left out; the log could not keep up");
    // A burst must not leave a big buffer behind for good.
    if (lines.capacity() > 256 * 1024) std::string().swap(lines);
    lock.lock();
    // A line recorded during the last write gets one more turn, which does not wait as m_stopping
    // is set.
    if (last && m_pending.empty()) return;
  }
}

}  // namespace service
