#pragma once
// The PostgreSQL connections of one service instance. Several instances share one server and its
// connection slots, so the pool opens connections only when requests need them (up to `size`), closes
// the ones left idle for `idle` (down to `min`), and when the server refuses a new connection while
// this instance still holds others, a request waits (up to `wait`) for one of those instead of failing.
//
// A connection the server has ended (a restart, an operator's pg_terminate_backend) is found before it
// is handed out: the server says goodbye on the socket, and a look at the socket costs no round trip.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "service/store/PgConnection.h"

namespace service {

struct PgPoolSettings {
  std::size_t size = 32;                      // connections at most
  std::size_t min = 2;                        // idle connections kept however long they idle
  std::chrono::milliseconds idle{30000};      // an idle connection above min is closed after this
  std::chrono::milliseconds wait{2000};       // how long a request waits for a connection
};

class PgPool {
 public:
  // Hands a connection back to the pool when it goes, unless it was dropped or the server ended it.
  class Lease {
   public:
    Lease(PgPool& pool, std::unique_ptr<PgConnection> conn) : m_pool(&pool), m_conn(std::move(conn)) {}
    ~Lease();
    Lease(Lease&& other) noexcept : m_pool(std::exchange(other.m_pool, nullptr)), m_conn(std::move(other.m_conn)) {}
    Lease& operator=(Lease&&) = delete;
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    PgConnection& operator*() { return *m_conn; }
    PgConnection* operator->() { return m_conn.get(); }
    // The connection is closed instead of going back (lost, or in a state no one else should see).
    void drop();

   private:
    PgPool* m_pool;
    std::unique_ptr<PgConnection> m_conn;
  };

  PgPool(std::string conninfo, PgPoolSettings settings);
  ~PgPool();
  PgPool(const PgPool&) = delete;
  PgPool& operator=(const PgPool&) = delete;

  // A connection that was open at the last look. Throws PgError (lost) when none can be had within
  // the settings' wait (or the wait given).
  Lease acquire();
  Lease acquire(std::chrono::milliseconds wait);
  // A connection opened for this lease: for a second try after a connection was lost, when the idle
  // ones may be going the same way (a database restarting ends them one after the other).
  Lease acquireFresh();

 private:
  using Clock = std::chrono::steady_clock;
  struct Idle {
    std::unique_ptr<PgConnection> conn;
    Clock::time_point since;
  };
  Lease take(std::chrono::milliseconds wait, bool fresh);
  void giveBack(std::unique_ptr<PgConnection> conn);
  void closeIdleOnes();

  const std::string m_conninfo;
  const PgPoolSettings m_settings;
  std::mutex m_mutex;
  std::condition_variable m_changed;  // a connection came back or a slot came free
  std::condition_variable m_stop;     // wakes the reaper
  std::vector<Idle> m_idle;  // the most recently used last
  std::size_t m_open = 0;
  bool m_stopping = false;
  std::thread m_reaper;  // last: it uses the members above
};

}  // namespace service
