/*
 * Builds a ServiceConfig from a configuration file and its environment overrides, and stops with a
 * platform::ConfigError at the first value that fails a check. load() drives everything:
 * required() fetches text that must be present, ranged() bounds the integers, and splitList()
 * breaks up the lists. Its order matters in the pool settings, where one field supplies the
 * default or the bound of the next. knownKeys() is the table that both the file's keys and the
 * environment's names are held against; a mismatch there only logs a warning.
 */
#include "service/setup/ServiceConfig.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string_view>

#include "platform/core/Config.h"
#include "platform/core/Log.h"

namespace service {
namespace {

// An empty value counts as missing, so cert_file = "" is refused just like an absent key.
std::string required(const platform::Config& config, const char* key) {
  const auto value = config.string(key);
  if (!value || value->empty())
    throw platform::ConfigError(std::string("configuration key '") + key + "' is required (or " +
                                ServiceConfig::kEnvPrefix + key + ")");
  return *value;
}

// Both bounds are inclusive, and the fallback passes the same check as a configured value, so a
// default outside its range would fail the load. Callers that narrow the result to int rely on the
// upper bound they pass here to make it fit.
std::int64_t ranged(const platform::Config& config, const char* key, std::int64_t fallback, std::int64_t low,
                    std::int64_t high) {
  const std::int64_t value = config.integer(key, fallback);
  if (value < low || value > high)
    throw platform::ConfigError(std::string("configuration key '") + key + "' must be from " + std::to_string(low) +
                                " to " + std::to_string(high) + ", not " + std::to_string(value));
  return value;
}

// Accepts numeric addresses only, since inet_pton resolves no names: "localhost" is refused.
bool isIpAddress(std::string text) {
  text = text.substr(0, text.find('%'));  // an IPv6 address may name its interface ("fe80::1%eth0")
  // Sixteen bytes hold an IPv6 address, the larger of the two forms. The parsed bytes are dropped;
  // only success counts.
  unsigned char buffer[16];
  return inet_pton(AF_INET, text.c_str(), buffer) == 1 || inet_pton(AF_INET6, text.c_str(), buffer) == 1;
}

// "a b,c" and "a, b, c": the items of a list kept in one string (an environment variable can hold it).
std::vector<std::string> splitList(const std::string& text) {
  std::vector<std::string> out;
  std::string current;
  for (const char c : text) {
    // Separators in a row give no empty items: in "a, b" the comma ends "a" and the space then
    // finds nothing collected. The cast matters because std::isspace is undefined for negative
    // char values.
    if (c == ',' || std::isspace(static_cast<unsigned char>(c))) {
      if (!current.empty()) out.push_back(std::move(current));
      // A moved-from string has an unspecified value, so it is cleared before it collects the next
      // item.
      current.clear();
    } else {
      current += c;
    }
  }
  // The last item has no separator after it to push it.
  if (!current.empty()) out.push_back(std::move(current));
  return out;
}

// Keys are matched as written; a name that differs from one only in case says which it meant.
std::string spellingHint(const std::string& written) {
  const auto lower = [](std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
  };
  // The caller passes the name with the prefix already cut off: "APPID" matches the key "AppID",
  // and the hint shows that key's full variable name. No match gives an empty hint.
  for (const auto& key : ServiceConfig::knownKeys())
    if (lower(key) == lower(written)) return std::string(" (keys are written as in the file: ") + ServiceConfig::kEnvPrefix + key + ")";
  return "";
}

}  // namespace

// Splits at the last colon, so "[::1]:9464" gives "::1" and 9464. The host is not checked to be an
// address, and port 0 is accepted.
std::optional<std::pair<std::string, int>> splitHostPort(const std::string& text) {
  const auto colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 == text.size()) return std::nullopt;
  std::string host = text.substr(0, colon);
  if (host.front() == '[') {
    // The size test refuses "[]", which has brackets but no host between them.
    if (host.back() != ']' || host.size() < 3) return std::nullopt;
    host = host.substr(1, host.size() - 2);
  } else if (host.find(':') != std::string::npos) {
    return std::nullopt;  // an IPv6 address goes in brackets
  }
  int port = 0;
  for (const char c : text.substr(colon + 1)) {
    // The size test comes before the next digit is added, so port never grows past 655359 and a
    // long run of digits cannot overflow the int.
    if (c < '0' || c > '9' || port > 65535) return std::nullopt;
    port = port * 10 + (c - '0');
  }
  // The loop tests only the value before each digit, so the result of the last one is tested here:
  // 70000 leaves the loop unrefused.
  if (port > 65535) return std::nullopt;
  return std::make_pair(host, port);
}

// A key newly read in load() must be added here as well, or setting it logs a warning that it is
// ignored. The list is built on the first call and shared afterwards.
const std::vector<std::string>& ServiceConfig::knownKeys() {
  static const std::vector<std::string> keys = {
      "listen", "port",    "cert_file", "key_file", "store",     "database", "AppID",
      "AppKey", "key_window_skew_ms",   "max_body_bytes",        "threads",  "pool_size", "metrics",
      // the front end's limits and pools
      "max_header_bytes", "max_header_count", "handshake_timeout_ms", "header_timeout_ms", "body_timeout_ms",
      "idle_timeout_ms", "write_timeout_ms", "max_connections", "requests_per_connection", "io_threads",
      "hash_threads", "hash_queue", "listen_backlog", "top_cache_ms", "shutdown_grace_ms",
      "login_failures_per_minute", "trust_forwarded_for", "web_root", "cors_origins",
      "updates_need_owner", "leaderboard", "verifier", "replay_threads", "replay_queue", "replay_cpu_seconds",
      "request_log", "metrics_listen",
      // the PostgreSQL pool
      "pool_min", "pool_idle_ms", "pool_wait_ms",
      // abuse limits and the real client behind a balancer
      "registrations_per_hour", "registration_hash_queue", "proxy_protocol", "trusted_proxies"};

  return keys;
}

ServiceConfig ServiceConfig::load(const std::string& path) {
  const platform::Config config = platform::Config::load(path, kEnvPrefix);
  for (const auto& key : config.unknownKeys(knownKeys()))
    platform::Log::warning("configuration: unknown key '" + key + "' is ignored (a misspelling?)");
  for (const auto& name : config.unknownEnvironment(knownKeys()))
    platform::Log::warning("configuration: environment variable " + name + " names no key and is ignored" +
                           spellingHint(name.substr(std::string_view(kEnvPrefix).size())));
  // Starts out with the defaults of the header; most reads below pass the field's current value as
  // the fallback, so an absent key leaves it unchanged.
  ServiceConfig c;
  c.listen = config.string("listen", c.listen);
  if (!isIpAddress(c.listen))
    throw platform::ConfigError("configuration key 'listen': '" + c.listen + "' is not an IP address");
  c.port = static_cast<int>(ranged(config, "port", c.port, 0, 65535));
  c.certFile = required(config, "cert_file");
  c.keyFile = required(config, "key_file");
  c.store = config.string("store", c.store);
  if (c.store != "sqlite" && c.store != "postgresql")
    throw platform::ConfigError("configuration key 'store' must be \"sqlite\" or \"postgresql\", not '" + c.store + "'");
  c.database = required(config, "database");
  c.appId = required(config, "AppID");
  c.appKey = required(config, "AppKey");
  c.keyWindowSkewMs = ranged(config, "key_window_skew_ms", c.keyWindowSkewMs, 0, 3600 * 1000);
  // A reference, so what is written through it lands in the returned configuration.
  HttpLimits& l = c.limits;
  // The lower bound of 1 means that a size or count limit cannot be switched off with 0.
  const auto bytes = [&](const char* key, std::size_t fallback, std::int64_t high) {
    return static_cast<std::size_t>(ranged(config, key, static_cast<std::int64_t>(fallback), 1, high));
  };
  // From one millisecond to one hour; 0 is refused here too.
  const auto millis = [&](const char* key, std::chrono::milliseconds fallback) {
    return std::chrono::milliseconds(ranged(config, key, fallback.count(), 1, 3600 * 1000));
  };
  l.maxBodyBytes = bytes("max_body_bytes", l.maxBodyBytes, 64 * 1024 * 1024);
  l.maxHeaderBytes = bytes("max_header_bytes", l.maxHeaderBytes, 1024 * 1024);
  l.maxHeaderCount = bytes("max_header_count", l.maxHeaderCount, 10000);
  l.handshakeTimeout = millis("handshake_timeout_ms", l.handshakeTimeout);
  l.headerTimeout = millis("header_timeout_ms", l.headerTimeout);
  l.bodyTimeout = millis("body_timeout_ms", l.bodyTimeout);
  l.idleTimeout = millis("idle_timeout_ms", l.idleTimeout);
  l.writeTimeout = millis("write_timeout_ms", l.writeTimeout);
  l.maxConnections = static_cast<int>(ranged(config, "max_connections", l.maxConnections, 1, 1000000));
  l.requestsPerConnection =
      static_cast<int>(ranged(config, "requests_per_connection", l.requestsPerConnection, 1, 100000000));
  c.ioThreads = static_cast<int>(ranged(config, "io_threads", c.ioThreads, 0, 1024));
  c.threads = static_cast<int>(ranged(config, "threads", c.threads, 1, 1024));
  // The fallback is the threads value just read, not the field's own default: threads = 64 without
  // pool_size gives 64 connections. Threads must therefore be read first.
  c.poolSize = static_cast<int>(ranged(config, "pool_size", c.threads, 1, 1024));
  // Needs the final poolSize, which is also the upper bound. With pool_size = 1 the default of 2
  // is lowered to 1; without std::min the load would fail over a key nobody set.
  c.poolMin = static_cast<int>(ranged(config, "pool_min", std::min(c.poolMin, c.poolSize), 0, c.poolSize));
  c.poolIdleMs = ranged(config, "pool_idle_ms", c.poolIdleMs, 1, 24 * 3600 * 1000);
  c.poolWaitMs = ranged(config, "pool_wait_ms", c.poolWaitMs, 0, 3600 * 1000);
  c.hashThreads = static_cast<int>(ranged(config, "hash_threads", c.hashThreads, 0, 1024));
  c.hashQueue = static_cast<int>(ranged(config, "hash_queue", c.hashQueue, 0, 100000));
  c.listenBacklog = static_cast<int>(ranged(config, "listen_backlog", c.listenBacklog, 1, 1000000));
  // The range starts at -1 because that is a setting of its own, distinct from 0.
  c.topCacheMs = ranged(config, "top_cache_ms", c.topCacheMs, -1, 3600 * 1000);
  c.shutdownGraceMs = ranged(config, "shutdown_grace_ms", c.shutdownGraceMs, 0, 3600 * 1000);
  c.loginFailuresPerMinute = static_cast<int>(
      ranged(config, "login_failures_per_minute", c.loginFailuresPerMinute, 1, 1000 * 1000));
  c.registrationsPerHour =
      static_cast<int>(ranged(config, "registrations_per_hour", c.registrationsPerHour, 1, 1000 * 1000 * 1000));
  c.registrationHashQueue =
      static_cast<int>(ranged(config, "registration_hash_queue", c.registrationHashQueue, 0, 100000));
  c.trustForwardedFor = config.boolean("trust_forwarded_for", c.trustForwardedFor);
  c.proxyProtocol = config.boolean("proxy_protocol", c.proxyProtocol);
  c.trustedProxies = splitList(config.string("trusted_proxies", ""));
  c.metrics = config.boolean("metrics", c.metrics);
  c.updatesNeedOwner = config.boolean("updates_need_owner", c.updatesNeedOwner);
  c.leaderboard = config.string("leaderboard", c.leaderboard);
  if (c.leaderboard != "verified" && c.leaderboard != "claimed")
    throw platform::ConfigError("configuration key 'leaderboard' must be \"verified\" or \"claimed\", not '" +
                                c.leaderboard + "'");
  // Stays empty when not configured; verifierProgram() works out the path when asked.
  c.verifier = config.string("verifier", "");
  c.replayThreads = static_cast<int>(ranged(config, "replay_threads", c.replayThreads, 1, 1024));
  c.replayQueue = static_cast<int>(ranged(config, "replay_queue", c.replayQueue, 0, 100000));
  c.replayCpuSeconds = static_cast<int>(ranged(config, "replay_cpu_seconds", c.replayCpuSeconds, 1, 3600));
  c.metricsListen = config.string("metrics_listen", c.metricsListen);
  // The split parts are discarded here and the text is kept as written. The check applies even
  // when metrics is false.
  if (!splitHostPort(c.metricsListen))
    throw platform::ConfigError("configuration key 'metrics_listen' must be ADDRESS:PORT (such as 127.0.0.1:9464), not '" +
                                c.metricsListen + "'");
  c.requestLog = config.string("request_log", c.requestLog);
  if (c.requestLog != "all" && c.requestLog != "errors" && c.requestLog != "off")
    throw platform::ConfigError("configuration key 'request_log' must be \"all\", \"errors\" or \"off\", not '" +
                                c.requestLog + "'");
  c.webRoot = config.string("web_root", "");
  // An empty web_root skips the check, as it means that no folder is served.
  if (!c.webRoot.empty() && !std::filesystem::is_directory(c.webRoot))
    throw platform::ConfigError("configuration key 'web_root' must name a folder, not '" + c.webRoot + "'");
  c.corsOrigins = splitList(config.string("cors_origins", ""));
  return c;
}

std::string ServiceConfig::verifierProgram() const {
  if (!verifier.empty()) return verifier;
  // With an error_code, read_symlink reports failure by returning an empty path instead of
  // throwing; the result is then the bare name "orbit-hop-verify".
  std::error_code ignored;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ignored);
  // A program at /opt/bin/orbit-hop-cloud gives /opt/bin/orbit-hop-verify.
  return (self.parent_path() / "orbit-hop-verify").string();
}

}  // namespace service
