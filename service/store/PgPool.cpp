#include "service/store/PgPool.h"

#include <algorithm>

#include "platform/core/Log.h"

namespace service {
PgPool::Lease::~Lease() {
  if (m_pool) m_pool->giveBack(std::move(m_conn));
}

void PgPool::Lease::drop() { m_conn.reset(); }

PgPool::PgPool(std::string conninfo, PgPoolSettings settings)
    : m_conninfo(std::move(conninfo)), m_settings(settings), m_reaper([this] { closeIdleOnes(); }) {}

PgPool::~PgPool() {
  {
    const std::lock_guard lock(m_mutex);
    m_stopping = true;
  }
  m_stop.notify_all();
  m_reaper.join();
}

PgPool::Lease PgPool::acquire() { return take(m_settings.wait, false); }

PgPool::Lease PgPool::acquire(std::chrono::milliseconds wait) { return take(wait, false); }

PgPool::Lease PgPool::acquireFresh() { return take(m_settings.wait, true); }

PgPool::Lease PgPool::take(std::chrono::milliseconds wait, bool fresh) {
  const Clock::time_point deadline = Clock::now() + wait;
  auto pause = std::chrono::milliseconds(20);
  std::unique_lock lock(m_mutex);
  while (true) {
    if (fresh && m_open >= m_settings.size && !m_idle.empty()) {
      // Room for the new one: the idle connections are suspect anyway.
      m_idle.erase(m_idle.begin());
      --m_open;
    }
    // The most recently used first: the others idle on and are closed when they have idled long enough.
    while (!fresh && !m_idle.empty()) {
      std::unique_ptr<PgConnection> conn = std::move(m_idle.back().conn);
      m_idle.pop_back();
      if (conn->stillOpen()) return Lease(*this, std::move(conn));
      --m_open;  // ended by the server while it idled; never handed out
    }
    if (m_open < m_settings.size) {
      ++m_open;
      lock.unlock();
      try {
        return Lease(*this, std::make_unique<PgConnection>(m_conninfo));
      } catch (const PgError&) {
        lock.lock();
        --m_open;
        m_changed.notify_one();
        // Refused: the server is full, restarting or away. With connections of our own in use, one of
        // them comes back soon, and asking the full server again would only cost it more refusals; with
        // none, or for a fresh connection (which the idle ones do not serve: for it they would end no
        // wait but a spin), the server is asked again after a pause that grows, as long as the request
        // may wait. A connection given back while this one tried is there now; no one will say so again.
        if (Clock::now() >= deadline) throw;
        const auto given = [&] { return (!fresh && !m_idle.empty()) || m_stopping; };
        if (!fresh && m_open > 0) {
          m_changed.wait_until(lock, deadline, given);
        } else {
          m_changed.wait_until(lock, std::min(deadline, Clock::now() + pause), given);
          pause = std::min(pause * 2, std::chrono::milliseconds(250));
        }
        continue;
      }
    }
    if (!m_changed.wait_until(lock, deadline, [&] { return !m_idle.empty() || m_open < m_settings.size; }))
      throw PgError("no database connection came free in " + std::to_string(wait.count()) + " ms",
                    "53300", true);
  }
}

void PgPool::giveBack(std::unique_ptr<PgConnection> conn) {
  {
    const std::lock_guard lock(m_mutex);
    if (conn && conn->healthy()) {
      m_idle.push_back({std::move(conn), Clock::now()});
    } else {
      --m_open;
    }
  }
  m_changed.notify_one();
}

void PgPool::closeIdleOnes() {
  const auto period = std::max(std::chrono::milliseconds(10), m_settings.idle / 4);
  std::unique_lock lock(m_mutex);
  while (!m_stopping) {
    m_stop.wait_for(lock, period, [&] { return m_stopping; });
    const Clock::time_point cutoff = Clock::now() - m_settings.idle;
    // The front of the list has idled longest.
    std::vector<std::unique_ptr<PgConnection>> closing;
    while (m_idle.size() > m_settings.min && m_idle.front().since <= cutoff) {
      closing.push_back(std::move(m_idle.front().conn));
      m_idle.erase(m_idle.begin());
      --m_open;
    }
    if (closing.empty()) continue;
    lock.unlock();
    closing.clear();  // the goodbye to the server, outside the lock
    lock.lock();
  }
}

}  // namespace service
