/*
 * Counts requests and their latencies in memory and renders them as Prometheus text. recordRequest
 * reduces method and path to a limited set of labels before they become map keys, so clients
 * cannot grow the maps by inventing paths. One mutex guards both maps, and render holds it to its
 * end, so request counts and histograms in one output agree. The remaining figures are loaded one
 * by one and may be slightly newer.
 */
#include "service/http/Metrics.h"

#include <cstdio>
#include <vector>

#include "service/http/ApiBasePath.h"
#include "service/http/ProcessMetrics.h"

namespace service {
namespace {

// Empty segments vanish, so "//user//42/" gives "user" and "42". The parts are views into path and
// are valid only as long as its text.
std::vector<std::string_view> segments(std::string_view path) {
  std::vector<std::string_view> parts;
  while (!path.empty()) {
    if (path.front() == '/') {
      path.remove_prefix(1);
      continue;
    }
    const auto slash = path.find('/');
    parts.push_back(path.substr(0, slash));
    path.remove_prefix(slash == std::string_view::npos ? path.size() : slash);
  }
  return parts;
}

// Methods outside HTTP's usual few would otherwise let a client mint new series.
std::string methodLabel(std::string_view method) {
  // The match is case-sensitive, as HTTP methods are: "get" counts as "other".
  for (const std::string_view known : {"GET", "POST", "PUT", "DELETE", "HEAD", "OPTIONS", "PATCH"})
    if (method == known) return std::string(method);
  return "other";
}

std::string number(double v) {
  char text[32];
  // Nine significant digits without trailing zeros, so 0.25 prints as "0.25"; even with sign and
  // exponent that fits in the array.
  std::snprintf(text, sizeof text, "%.9g", v);
  return text;
}

}  // namespace

std::string Metrics::routeOf(std::string_view path) {
  if (path == "/healthz" || path == "/metrics") return std::string(path);
  // Has to precede the substr below, which relies on path starting with the base.
  if (!underApi(path)) return "other";
  const std::string_view base = kApiBasePath;
  const auto parts = segments(path.substr(base.size()));
  const std::string root(base);
  // Names and ids chosen by clients become placeholders; only fixed words are kept. Below the
  // base, /user/login keeps its name, /user/42 becomes /{class}/{id}, and an unknown third
  // segment, or no segment at all, gives "other".
  switch (parts.size()) {
    case 1:
      return root + "/{class}";
    case 2:
      if (parts[0] == "user" && (parts[1] == "login" || parts[1] == "logout")) return root + "/user/" + std::string(parts[1]);
      return root + "/{class}/{id}";
    case 3:
      if (parts[2] == "exists" || parts[2] == "run") return root + "/{class}/{id}/" + std::string(parts[2]);
      return "other";
    default:
      return "other";
  }
}

void Metrics::recordRequest(std::string_view method, std::string_view path, int status, std::chrono::nanoseconds took) {
  // Labels are worked out before the lock is taken, to hold it only for the map updates.
  const std::string m = methodLabel(method);
  const std::string route = routeOf(path);
  const double seconds = std::chrono::duration<double>(took).count();
  const std::lock_guard lock(m_mutex);
  ++m_requests[{m, route, status}];
  Latency& latency = m_latency[{m, route}];
  ++latency.count;
  latency.sumSeconds += seconds;
  // Adds to the first bucket that fits and no other; render does the summing. With bounds 0.1, 0.5
  // and 1, a request of 0.3 s raises only the second, which is rendered as 0, 1, 1. This needs the
  // bounds in ascending order. A time above the last bound enters no bucket, only count.
  for (std::size_t i = 0; i < kLatencyBuckets.size(); ++i) {
    if (seconds <= kLatencyBuckets[i]) {
      ++latency.buckets[i];
      break;
    }
  }
}

std::string Metrics::render() const {
  std::string out;
  out += "# HELP orbit_hop_cloud_requests_total Requests answered, by method, route and status.\n"
         "# TYPE orbit_hop_cloud_requests_total counter\n";
  const std::lock_guard lock(m_mutex);
  // Label values are written without escaping, so methodLabel and routeOf must not return quotes,
  // backslashes or line breaks.
  for (const auto& [key, count] : m_requests) {
    const auto& [method, route, status] = key;
    out += "orbit_hop_cloud_requests_total{method=\"" + method + "\",route=\"" + route + "\",status=\"" +
           std::to_string(status) + "\"} " + std::to_string(count) + "\n";
  }
  out += "# HELP orbit_hop_cloud_request_duration_seconds Time from a request's arrival to its answer.\n"
         "# TYPE orbit_hop_cloud_request_duration_seconds histogram\n";
  for (const auto& [key, latency] : m_latency) {
    const auto& [method, route] = key;
    const std::string labels = "method=\"" + method + "\",route=\"" + route + "\"";
    // Prometheus expects each bucket to include all smaller ones, hence the running sum, restarted
    // for each series.
    std::uint64_t cumulative = 0;
    for (std::size_t i = 0; i < kLatencyBuckets.size(); ++i) {
      cumulative += latency.buckets[i];
      out += "orbit_hop_cloud_request_duration_seconds_bucket{" + labels + ",le=\"" + number(kLatencyBuckets[i]) +
             "\"} " + std::to_string(cumulative) + "\n";
    }
    // Taken from count rather than the running sum, as that lacks requests slower than the last
    // bound.
    out += "orbit_hop_cloud_request_duration_seconds_bucket{" + labels + ",le=\"+Inf\"} " +
           std::to_string(latency.count) + "\n";
    out += "orbit_hop_cloud_request_duration_seconds_sum{" + labels + "} " + number(latency.sumSeconds) + "\n";
    out += "orbit_hop_cloud_request_duration_seconds_count{" + labels + "} " + std::to_string(latency.count) + "\n";
  }
  // Replay time is kept in microseconds and divided on output: 2500000 is printed as 2.500000.
  out += "# HELP orbit_hop_cloud_open_connections Client connections open now.\n"
         "# TYPE orbit_hop_cloud_open_connections gauge\n"
         "orbit_hop_cloud_open_connections " +
         std::to_string(m_openConnections.load()) +
         "\n"
         "# HELP orbit_hop_cloud_store_errors_total Requests that failed because the store could not be used.\n"
         "# TYPE orbit_hop_cloud_store_errors_total counter\n"
         "orbit_hop_cloud_store_errors_total " +
         std::to_string(m_storeErrors.load()) +
         "\n"
         "# HELP orbit_hop_cloud_logins_refused_total Logins refused (unknown user or wrong password).\n"
         "# TYPE orbit_hop_cloud_logins_refused_total counter\n"
         "orbit_hop_cloud_logins_refused_total " +
         std::to_string(m_loginsRefused.load()) + "\n" +
         "# HELP orbit_hop_cloud_runs_verified_total Uploaded runs whose replay reached the score they claim.\n"
         "# TYPE orbit_hop_cloud_runs_verified_total counter\n"
         "orbit_hop_cloud_runs_verified_total " + std::to_string(m_runsVerified.load()) + "\n" +
         "# HELP orbit_hop_cloud_runs_refused_total Uploaded runs refused: not a record, over a limit, or short of their claim.\n"
         "# TYPE orbit_hop_cloud_runs_refused_total counter\n"
         "orbit_hop_cloud_runs_refused_total " + std::to_string(m_runsRefused.load()) + "\n" +
         "# HELP orbit_hop_cloud_replay_seconds_total Wall time spent replaying runs.\n"
         "# TYPE orbit_hop_cloud_replay_seconds_total counter\n"
         "orbit_hop_cloud_replay_seconds_total " + std::to_string(static_cast<double>(m_replayMicros.load()) / 1e6) + "\n";
  // Appended as it is, so the text above has to end in a line break.
  out += ProcessMetrics::render();
  return out;
}

}  // namespace service
