#pragma once
// The service's counters, rendered in the Prometheus text format for GET /metrics: requests by
// method, route and status with their latency, the connections open now, store errors and refused
// logins. Safe to call from every worker thread at once.
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <tuple>

namespace service {

class Metrics {
 public:
  // Upper bounds of the latency buckets, in seconds (+Inf is implied).
  static constexpr std::array<double, 12> kLatencyBuckets = {0.001, 0.0025, 0.005, 0.01, 0.025, 0.05,
                                                             0.1,   0.25,   0.5,   1,    2.5,   5};

  // One call per finished request. The path is reduced to its route, so that ids never become labels
  // and the number of series stays bounded whatever clients send.
  void recordRequest(std::string_view method, std::string_view path, int status, std::chrono::nanoseconds took);
  void connectionOpened() { ++m_openConnections; }
  void connectionClosed() { --m_openConnections; }
  void storeError() { ++m_storeErrors; }
  void loginRefused() { ++m_loginsRefused; }
  // A run replayed: verified (it reached what it claimed) or refused, and how long it took.
  void replayed(bool verified, double seconds) {
    ++(verified ? m_runsVerified : m_runsRefused);
    m_replayMicros += static_cast<std::uint64_t>(seconds * 1e6);
  }

  std::string render() const;

  // "/mcm/api/user/5f0c" -> "/mcm/api/{class}/{id}"; a path of no known shape is "other".
  static std::string routeOf(std::string_view path);

  static constexpr const char* kContentType = "text/plain; version=0.0.4; charset=utf-8";

 private:
  struct Latency {
    std::array<std::uint64_t, kLatencyBuckets.size()> buckets{};  // not cumulative; summed on render
    std::uint64_t count = 0;
    double sumSeconds = 0;
  };
  using RequestKey = std::tuple<std::string, std::string, int>;  // method, route, status
  using LatencyKey = std::tuple<std::string, std::string>;       // method, route

  mutable std::mutex m_mutex;
  std::map<RequestKey, std::uint64_t> m_requests;
  std::map<LatencyKey, Latency> m_latency;
  std::atomic<std::int64_t> m_openConnections{0};
  std::atomic<std::uint64_t> m_storeErrors{0};
  std::atomic<std::uint64_t> m_loginsRefused{0};
  std::atomic<std::uint64_t> m_runsVerified{0};
  std::atomic<std::uint64_t> m_runsRefused{0};
  std::atomic<std::uint64_t> m_replayMicros{0};
};

}  // namespace service
