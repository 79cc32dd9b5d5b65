#pragma once
// The open connections, for the cap and for stopping. A connection counts from its accept. At the cap a
// new connection takes the place of one that costs the most for the least: first the oldest still in its
// head (the TLS handshake or a request head not yet complete), then the one idle longest between
// requests; when every connection is busy with a request, the new one is refused. Stop closes them all.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

namespace service {

class ConnectionTable {
 public:
  using Clock = std::chrono::steady_clock;
  using Closer = std::function<void()>;  // closes the connection; safe from any thread

  enum class Phase : int {
    Head,  // from the accept to the first request's last header, or a later request's first byte to its last
    Idle,  // waiting between requests, after one at least
    Busy,  // a request's body, its handling or its reply
  };

  // A connection's place in the table; its owner moves it from phase to phase without the table's lock.
  class Slot {
   public:
    void set(Phase phase);

   private:
    friend class ConnectionTable;
    explicit Slot(Closer close);
    Closer m_close;
    std::atomic<Phase> m_phase{Phase::Head};
    std::atomic<Clock::rep> m_since;
  };

  explicit ConnectionTable(int maxConnections);

  // A new connection, in its head. Empty when the table is full of busy connections, or closed (it is
  // not added then).
  std::shared_ptr<Slot> add(std::uint64_t id, Closer close);
  void remove(std::uint64_t id);
  // Closes every connection; later ones are refused.
  void closeAll();
  std::size_t size() const;

 private:
  const std::size_t m_max;
  mutable std::mutex m_mutex;
  std::map<std::uint64_t, std::shared_ptr<Slot>> m_entries;
  bool m_closed = false;
};

}  // namespace service
