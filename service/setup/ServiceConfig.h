#pragma once
// The service's settings: a TOML file, every key overridable by ORBIT_HOP_CLOUD_<key>.
#include <cstdint>
#include <string>
#include <vector>

namespace service {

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
  std::size_t maxBodyBytes = 64 * 1024;
  int threads = 32;
  int poolSize = 32;  // PostgreSQL connections
  int loginFailuresPerMinute = 20;  // per client address and per user name; further logins get 429
  bool trustForwardedFor = false;   // behind a reverse proxy: the client is the first X-Forwarded-For address
  bool metrics = true;  // serve GET /metrics
  std::string webRoot;                   // the web build's folder, served at "/" (empty: none)
  std::vector<std::string> corsOrigins;  // pages elsewhere that may call the API (empty: none)

  static constexpr const char* kEnvPrefix = "ORBIT_HOP_CLOUD_";
  // Throws platform::ConfigError naming the key for a missing or bad value; warns about each key of
  // the file that is not one of knownKeys(), so that a misspelt key does not pass in silence.
  static ServiceConfig load(const std::string& path);
  static const std::vector<std::string>& knownKeys();
};

}  // namespace service
