#pragma once
// A PostgreSQL cluster of the test's own: initdb in a temporary directory, the server on a free loopback
// port (as the postgres user when the test runs as root), stopped and removed at the end.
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
  void start();
  void stop();  // fast shutdown: sessions are cut off

  static bool available();

 private:
  void pgctl(const std::string& action);
  std::filesystem::path m_dir;
  int m_port = 0;
  bool m_running = false;
};

}  // namespace servicetest
