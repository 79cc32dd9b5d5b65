// orbit-hop-cloud: serves the game's cloud data over HTTPS, or writes a local development setup.
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <systemd/sd-daemon.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <exception>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/Config.h"
#include "platform/core/Log.h"
#include "service/admin/AdminCommand.h"
#include "service/api/CloudServer.h"
#include "service/setup/DevSetup.h"
#include "service/setup/MemoryReturn.h"
#include "service/setup/ProcessorCount.h"
#include "service/setup/ServiceConfig.h"
#include "service/store/SqliteDatabase.h"
#include "service/store/SqliteSchema.h"

namespace {

constexpr int kBadConfiguration = 2;

const char* const kUsage =
    "usage: orbit-hop-cloud --config FILE   serve with the settings of FILE (TOML)\n"
    "       orbit-hop-cloud --init-dev DIR  write a local development setup into DIR\n"
    "       orbit-hop-cloud --check-store FILE  the full integrity check of the SQLite database of FILE\n"
    "       orbit-hop-cloud --config FILE admin COMMAND   operator commands on the store, also while it\n"
    "                       serves: remove ID, set-score ID N, set-diamonds ID N, show ID, top N,\n"
    "                       backup FILE, prune-tokens, check (exit 1: no such record or a failure)\n"
    "       orbit-hop-cloud --help | --version\n"
    "Every key of FILE can be overridden by the environment variable ORBIT_HOP_CLOUD_<key>.\n"
    "Once it accepts connections it prints 'listening on https://ADDRESS:PORT/mcm/api' (and tells\n"
    "systemd it is ready); SIGTERM or SIGINT finish the requests in flight and stop it; SIGHUP loads the\n"
    "certificate and key again for new connections.\n"
    "Exit codes: 0 stopped in order, 1 a failure while running, 2 a bad command line, configuration,\n"
    "store or listening address.\n";

int usage() {
  std::cerr << kUsage;
  return kBadConfiguration;
}

// The configuration, or none after one line on stderr saying what is wrong with it.
std::optional<service::ServiceConfig> loadConfig(const std::string& configPath) {
  try {
    return service::ServiceConfig::load(configPath);
  } catch (const platform::ConfigError& e) {
    std::cerr << "orbit-hop-cloud: bad configuration: " << e.what() << "\n";
    return std::nullopt;
  }
}

int admin(const std::string& configPath, const std::vector<std::string>& args) {
  const auto config = loadConfig(configPath);
  if (!config) return kBadConfiguration;
  return service::AdminCommand::run(*config, args, std::cout, std::cerr);
}

int initDev(const std::string& dir) {
  try {
    if (service::DevSetup::create(dir)) {
      std::cout << "wrote the development setup in " << dir << "\n";
    } else {
      std::cout << dir << " exists; left as it is\n";
    }
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "orbit-hop-cloud: " << e.what() << "\n";
    return 1;
  }
}

// Each connection is a descriptor; the default soft limit (often 1024) would cap them long before
// max_connections.
void raiseDescriptorLimit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
  }
}

int serve(const std::string& configPath) {
  const auto loaded = loadConfig(configPath);
  if (!loaded) return kBadConfiguration;
  const service::ServiceConfig& config = *loaded;

  // SIGTERM and SIGINT are taken by one thread, which stops the server, and SIGHUP, which reloads the
  // certificate; every other thread keeps them blocked.
  sigset_t handled;
  sigemptyset(&handled);
  sigaddset(&handled, SIGTERM);
  sigaddset(&handled, SIGINT);
  sigaddset(&handled, SIGHUP);
  pthread_sigmask(SIG_BLOCK, &handled, nullptr);
  signal(SIGPIPE, SIG_IGN);
  raiseDescriptorLimit();
  // One arena per processor, at most eight: enough that the I/O threads rarely wait for one another's
  // allocations, few enough that memory freed after a burst is not spread over a hundred of them.
  service::MemoryReturn::boundArenas(std::min(8, service::usableProcessors()));
  const service::MemoryReturn memoryReturn;

  std::unique_ptr<service::CloudServer> server;
  try {
    server = std::make_unique<service::CloudServer>(config);
    server->bind();
  } catch (const platform::ConfigError& e) {
    std::cerr << "orbit-hop-cloud: bad configuration: " << e.what() << "\n";
    return kBadConfiguration;
  } catch (const std::exception& e) {
    // A store that cannot be opened or written, an address that cannot be listened on: all of them
    // are the configuration's to mend.
    std::cerr << "orbit-hop-cloud: " << e.what() << "\n";
    return kBadConfiguration;
  }

  std::atomic<bool> done{false};
  std::thread signals([&] {
    while (true) {
      int signal = 0;
      sigwait(&handled, &signal);
      if (done) return;
      if (signal == SIGHUP) {
        try {
          server->reloadCertificate();
          platform::Log::info("SIGHUP: certificate and key loaded again; new connections use them");
        } catch (const std::exception& e) {
          platform::Log::warning(std::string("SIGHUP: ") + e.what() + "; still serving the old pair");
        }
        continue;
      }
      platform::Log::info(std::string("stopping on ") + (signal == SIGINT ? "SIGINT" : "SIGTERM"));
      server->stop();
      return;
    }
  });

  std::cout << "listening on " << server->baseUrl() << std::endl;
  // Under systemd (Type=notify) this is the moment the unit becomes active; elsewhere it does nothing.
  sd_notify(0, "READY=1");
  server->serve();
  sd_notify(0, "STOPPING=1");
  done = true;
  pthread_kill(signals.native_handle(), SIGTERM);
  signals.join();
  server.reset();  // closes the store after the last request
  platform::Log::info("stopped");
  return 0;
}

}  // namespace

// Every page and reference of the SQLite file: slow on a big file, so not done at start-up.
int checkStore(const std::string& configPath) {
  try {
    const service::ServiceConfig config = service::ServiceConfig::load(configPath);
    if (config.store != "sqlite") {
      std::cout << "the " << config.store << " store checks itself; nothing to do\n";
      return 0;
    }
    service::SqliteDatabase db(config.database, false);
    const auto problems = service::SqliteSchema::fullCheck(db);
    for (const auto& p : problems) std::cout << p << "\n";
    std::cout << config.database << ": " << (problems.empty() ? "ok" : "damaged") << "\n";
    return problems.empty() ? 0 : 1;
  } catch (const std::exception& e) {
    std::cerr << "orbit-hop-cloud: " << e.what() << "\n";
    return kBadConfiguration;
  }
}

int main(int argc, char** argv) {
  const std::string option = argc > 1 ? argv[1] : "";
  if (argc == 2 && (option == "--help" || option == "-h")) {
    std::cout << kUsage;
    return 0;
  }
  if (argc == 2 && option == "--version") {
    std::cout << "orbit-hop-cloud " << ORBIT_VERSION << "\n";
    return 0;
  }
  if (argc == 3 && option == "--config") return serve(argv[2]);
  if (argc == 3 && option == "--init-dev") return initDev(argv[2]);
  if (argc == 3 && option == "--check-store") return checkStore(argv[2]);
  if (argc >= 4 && option == "--config" && std::string(argv[3]) == "admin")
    return admin(argv[2], std::vector<std::string>(argv + 4, argv + argc));
  return usage();
}
