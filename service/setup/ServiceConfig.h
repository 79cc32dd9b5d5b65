#pragma once
// The service's settings: a TOML file, every key overridable by ORBIT_HOP_CLOUD_<key>.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "service/setup/HttpLimits.h"

namespace service {

// "127.0.0.1:9464" or "[::1]:9464" into address and port; none when it is not of that form.
std::optional<std::pair<std::string, int>> splitHostPort(const std::string& text);

struct ServiceConfig {
  std::string listen = "127.0.0.1";
  int port = 8443;  // 0 picks a free one
  std::string certFile;
  std::string keyFile;
  std::string store = "sqlite";  // or "postgresql"
  std::string database;          // the SQLite file, or the PostgreSQL connection string
  std::string appId;
  std::string appKey;
  std::int64_t keyWindowSkewMs = 5 * 60 * 1000;
  HttpLimits limits;               // max_body_bytes, max_header_bytes, ..._timeout_ms, max_connections, ...
  int ioThreads = 0;               // threads holding the connections; 0: one per processor this process may use
  int threads = 32;                // workers running the routes and the store
  int poolSize = 32;               // PostgreSQL connections at most
  int poolMin = 2;                 // PostgreSQL connections kept open however long they idle
  std::int64_t poolIdleMs = 30000;  // an idle connection above pool_min is closed after this
  std::int64_t poolWaitMs = 2000;   // how long a request waits for a PostgreSQL connection
  int hashThreads = 0;             // password hashing; 0: half the processors this process may use
  int hashQueue = 32;              // logins waiting for a hashing thread; more get 503
  int registrationHashQueue = 8;   // registrations waiting for a hashing thread, apart from the logins
  int listenBacklog = 4096;
  std::int64_t topCacheMs = -1;    // lifetime of the prepared top-12 reply; 0: until a write changes it;
                                   // -1: 1000 (other instances and admin commands write too)
  std::int64_t shutdownGraceMs = 5000;  // SIGTERM: how long requests in flight may still run
  int loginFailuresPerMinute = 20;  // per client address, per name and address, per name from strangers
  int registrationsPerHour = 20;    // per client address; further registrations get 429
  bool trustForwardedFor = false;   // behind a reverse proxy: the client is the rightmost X-Forwarded-For
                                    // address that is not one of trusted_proxies
  bool proxyProtocol = false;       // connections from trusted_proxies begin with a PROXY protocol v2 header
  std::vector<std::string> trustedProxies;  // addresses or networks (10.0.0.0/8, fd00::/8) of the balancers
  bool metrics = true;              // serve GET /metrics, on a listener of its own (plain HTTP)
  std::string metricsListen = "127.0.0.1:9464";  // that listener's ADDRESS:PORT ([v6]:PORT; port 0 picks one)
  std::string requestLog = "all";   // one line per request: "all", "errors" (status 400 and up) or "off"
  bool updatesNeedOwner = true;     // an update of a record needs its owner's session token ("authorization")
  std::string leaderboard = "verified";  // "verified": scores only from replayed runs; "claimed": as sent
  std::string verifier;             // the replay program; empty: orbit-hop-verify beside this program
  int replayThreads = 2;            // replays at once
  int replayQueue = 16;             // replays waiting; more get 503
  int replayCpuSeconds = 2;         // CPU time of one replay
  std::string webRoot;                   // the web build's folder, served at "/" (empty: none)
  std::vector<std::string> corsOrigins;  // pages elsewhere that may call the API (empty: none)

  static constexpr const char* kEnvPrefix = "ORBIT_HOP_CLOUD_";
  // Throws platform::ConfigError naming the key for a missing or bad value; warns about each key of
  // the file that is not one of knownKeys(), so that a misspelt key does not pass in silence.
  static ServiceConfig load(const std::string& path);
  // The replay program: the one configured, else orbit-hop-verify beside this program.
  std::string verifierProgram() const;
  static const std::vector<std::string>& knownKeys();
};

}  // namespace service
