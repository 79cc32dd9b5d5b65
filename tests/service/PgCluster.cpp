/*
 * Runs a throwaway PostgreSQL server by building shell commands for initdb and pg_ctl. The
 * constructor picks a port, prepares the directory, creates the cluster and starts it; stop and
 * start can then alternate on the same data and port, so a connection string stays valid across an
 * outage. Every command passes through one helper that throws on a non-zero exit, and m_running
 * records whether the destructor still has a server to stop.
 */
#include "PgCluster.h"

#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

namespace servicetest {
namespace fs = std::filesystem;
namespace {

// An empty path means that no installed version has initdb. Directory order is unspecified, so
// with several versions any of them may be chosen.
fs::path binDir() {
  const fs::path root = "/usr/lib/postgresql";
  if (!fs::exists(root)) return {};
  for (const auto& version : fs::directory_iterator(root))
    if (fs::exists(version.path() / "bin" / "initdb")) return version.path() / "bin";
  return {};
}

int freePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  // The port stays 0, which lets the kernel choose a free one; getsockname then reads it back.
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  ::close(fd);
  return ntohs(addr.sin_port);
}

// PostgreSQL refuses to run as root; then its commands run as the postgres user.
std::string asServerUser(const std::string& command) {
  if (::geteuid() != 0) return command;
  return "runuser -u postgres -- " + command;
}

void run(const std::string& command) {
  if (std::system(command.c_str()) != 0) throw std::runtime_error("failed: " + command);
}

}  // namespace

bool PgCluster::available() { return !binDir().empty() && (::geteuid() != 0 || ::getpwnam("postgres") != nullptr); }

PgCluster::PgCluster(const fs::path& dir) : m_dir(dir), m_port(freePort()) {
  if (!available()) throw std::runtime_error("PostgreSQL is not installed");
  fs::create_directories(m_dir);
  // The postgres user must own the directory to write there, and needs execute permission on its
  // parent to reach it.
  if (::geteuid() == 0) {
    const passwd* pg = ::getpwnam("postgres");
    if (::chown(m_dir.c_str(), pg->pw_uid, pg->pw_gid) != 0) throw std::runtime_error("chown failed");
    fs::permissions(m_dir.parent_path(), fs::perms::others_exec, fs::perm_options::add);
  }
  run(asServerUser((binDir() / "initdb").string() + " -D " + (m_dir / "data").string() +
                   " -A trust -U orbit -E UTF8 --no-sync > " + (m_dir / "initdb.log").string() + " 2>&1"));
  start();
}

PgCluster::~PgCluster() {
  try {
    if (m_running) pgctl("-m immediate -w stop");
  } catch (const std::exception&) {
    // The directory goes away with the test in any case.
  }
}

std::string PgCluster::conninfo() const {
  return "host=127.0.0.1 port=" + std::to_string(m_port) + " user=orbit dbname=postgres";
}

void PgCluster::pgctl(const std::string& action) {
  run(asServerUser((binDir() / "pg_ctl").string() + " -D " + (m_dir / "data").string() + " -l " +
                   (m_dir / "server.log").string() + " -o \"-p " + std::to_string(m_port) + " -k " + m_dir.string() +
                   " -c listen_addresses=127.0.0.1\" " + action + " > /dev/null"));
}

void PgCluster::start() {
  pgctl("-w start");
  // Reached only once pg_ctl has waited for a successful start.
  m_running = true;
}

void PgCluster::stop() {
  pgctl("-m fast -w stop");
  // If stopping throws, the flag stays true and the destructor tries again.
  m_running = false;
}

}  // namespace servicetest
