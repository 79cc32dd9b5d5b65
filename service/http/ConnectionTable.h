#pragma once
// The open connections, for the cap and for stopping: at the cap a new connection takes the place of
// the one idle longest (or is refused when none is idle), and stop closes them all.
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>

namespace service {

class ConnectionTable {
 public:
  using Clock = std::chrono::steady_clock;
  using Closer = std::function<void()>;  // closes the connection; safe from any thread

  explicit ConnectionTable(int maxConnections);

  // A new connection, idle until it is busy. False when the table is full and none is idle (it is not added).
  bool add(std::uint64_t id, Closer close);
  void remove(std::uint64_t id);
  // Idle: waiting for a request (or its TLS handshake); busy: between the first byte of a request and its reply.
  void setIdle(std::uint64_t id, bool idle);
  // Closes every connection; later ones are refused.
  void closeAll();
  std::size_t size() const;

 private:
  struct Entry {
    Closer close;
    bool idle = true;
    Clock::time_point idleSince;
  };
  const std::size_t m_max;
  mutable std::mutex m_mutex;
  std::map<std::uint64_t, Entry> m_entries;
  bool m_closed = false;
};

}  // namespace service
