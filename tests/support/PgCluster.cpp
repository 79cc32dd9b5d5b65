#include "PgCluster.h"

#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <stdexcept>

#include "ChildProcess.h"
#include "service/setup/LoopbackPort.h"

namespace servicetest {
namespace fs = std::filesystem;
namespace {

fs::path binDir() {
  const fs::path root = "/usr/lib/postgresql";
  if (!fs::exists(root)) return {};
  for (const auto& version : fs::directory_iterator(root))
    if (fs::exists(version.path() / "bin" / "initdb")) return version.path() / "bin";
  return {};
}

// The lowest port that the kernel hands out for outgoing connections and for port 0.
int ephemeralLow() {
  int low = 32768, high = 60999;
  if (std::FILE* f = std::fopen("/proc/sys/net/ipv4/ip_local_port_range", "r")) {
    if (std::fscanf(f, "%d %d", &low, &high) != 2) low = 32768;
    std::fclose(f);
  }
  return low;
}

// A port that was free a moment ago, below the ephemeral range so that the kernel does not give it to
// an outgoing connection or to a server on port 0 while the cluster is stopped and started again.
// Another process may still take it before the server binds it; tryStart() sees that in the server's
// log and the cluster tries another one.
int candidatePort() {
  static std::mt19937 pick(std::random_device{}());
  const int low = 10000, high = std::max(low + 1000, ephemeralLow());
  std::uniform_int_distribution<int> in(low, high - 1);
  for (int i = 0; i < 100; ++i) {
    const int port = in(pick);
    if (service::loopbackPortFree(port)) return port;
  }
  throw std::runtime_error("no free port");
}

// PostgreSQL refuses to run as root; then its commands run as the postgres user.
std::string asServerUser(const std::string& command) {
  if (::geteuid() != 0) return command;
  return "runuser -u postgres -- " + command;
}

int exitCodeOf(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

void run(const std::string& command) {
  if (std::system(command.c_str()) != 0) throw std::runtime_error("failed: " + command);
}

}  // namespace

bool PgCluster::available() { return !binDir().empty() && (::geteuid() != 0 || ::getpwnam("postgres") != nullptr); }

PgCluster::PgCluster(const fs::path& dir) : m_dir(dir) {
  if (!available()) throw std::runtime_error("PostgreSQL is not installed");
  fs::create_directories(m_dir);
  if (::geteuid() == 0) {
    const passwd* pg = ::getpwnam("postgres");
    if (::chown(m_dir.c_str(), pg->pw_uid, pg->pw_gid) != 0) throw std::runtime_error("chown failed");
    fs::permissions(m_dir.parent_path(), fs::perms::others_exec, fs::perm_options::add);
  }
  run(asServerUser((binDir() / "initdb").string() + " -D " + (m_dir / "data").string() +
                   " -A trust -U orbit -E UTF8 --no-sync > " + (m_dir / "initdb.log").string() + " 2>&1"));
  constexpr int kAttempts = 20;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    m_port = candidatePort();
    if (tryStart()) return;
  }
  throw std::runtime_error("PostgreSQL found no free port in " + std::to_string(kAttempts) + " tries:\n" + serverLog());
}

PgCluster::~PgCluster() {
  if (m_running) pgctl("-m immediate -w -t 60 stop");
}

std::string PgCluster::conninfo() const {
  return "host=127.0.0.1 port=" + std::to_string(m_port) + " user=orbit dbname=postgres";
}

int PgCluster::pgctl(const std::string& action) const {
  // -t bounds every wait of pg_ctl; the server's log is kept beside the data for error messages.
  const std::string command =
      asServerUser((binDir() / "pg_ctl").string() + " -D " + (m_dir / "data").string() + " -l " +
                   (m_dir / "server.log").string() + " -o \"-p " + std::to_string(m_port) + " -k " + m_dir.string() +
                   " -c listen_addresses=127.0.0.1\" " + action + " > /dev/null 2>&1");
  return exitCodeOf(std::system(command.c_str()));
}

std::string PgCluster::serverLog() const { return testsupport::readFile((m_dir / "server.log").string()); }

bool PgCluster::tryStart() {
  const std::size_t logBefore = serverLog().size();
  if (pgctl("-w -t 120 start") == 0) {
    m_running = true;
    return true;
  }
  const std::string log = serverLog().substr(logBefore);
  if (log.find("Address already in use") != std::string::npos ||
      log.find("could not create any TCP/IP sockets") != std::string::npos) {
    // The postmaster has exited already; make sure before the next port is tried.
    pgctl("-m immediate -w -t 60 stop");
    return false;
  }
  pgctl("-m immediate -w -t 60 stop");
  throw std::runtime_error("PostgreSQL did not start on port " + std::to_string(m_port) + "; its log:\n" + log);
}

void PgCluster::start() {
  if (!tryStart())
    throw std::runtime_error("PostgreSQL's port " + std::to_string(m_port) + " was taken while it was stopped:\n" +
                             serverLog());
}

void PgCluster::stop() {
  if (pgctl("-m fast -w -t 120 stop") != 0) throw std::runtime_error("PostgreSQL did not stop:\n" + serverLog());
  m_running = false;
}

}  // namespace servicetest
