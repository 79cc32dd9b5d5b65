#pragma once
// A PostgreSQL cluster of the test's own: initdb in a temporary directory, the server on a free loopback
// port (as the postgres user when the test runs as root), stopped and removed at the end.
//
// PostgreSQL cannot be told to take a port from the kernel and report it, so a free port is picked and
// the start is tried again on another one when some other process took it first; when the server will
// not start for any other reason, the error carries the server's own log.
#include <filesystem>
#include <string>

namespace servicetest {

class PgCluster {
 public:
  // Throws std::runtime_error when PostgreSQL is not installed or will not start.
  explicit PgCluster(const std::filesystem::path& dir);
  ~PgCluster();
  PgCluster(const PgCluster&) = delete;
  PgCluster& operator=(const PgCluster&) = delete;

  // A libpq connection string for the cluster's database.
  std::string conninfo() const;
  void start();  // on the same port as before, so that clients find it again
  void stop();   // fast shutdown: sessions are cut off

  static bool available();

 private:
  // True when the server started; false when its port was taken. Throws on any other failure.
  bool tryStart();
  int pgctl(const std::string& action) const;
  std::string serverLog() const;
  std::filesystem::path m_dir;
  int m_port = 0;
  bool m_running = false;
};

}  // namespace servicetest
