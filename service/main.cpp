// orbit-hop-cloud: serves the game's cloud data over HTTPS, or writes a local development setup.
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <sqlite3.h>
#include <systemd/sd-daemon.h>

#include <algorithm>
#include <atomic>
#include <chrono>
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
#include "service/admin/ConfigCheck.h"
#include "service/api/CloudServer.h"
#include "service/http/HttpServer.h"
#include "service/setup/DevSetup.h"
#include "service/setup/MemoryReturn.h"
#include "service/setup/ProcessorCount.h"
#include "service/setup/ServiceCommandLine.h"
#include "service/setup/ServiceConfig.h"
#include "service/store/SqliteDatabase.h"
#include "service/store/SqliteError.h"
#include "service/store/SqliteSchema.h"
#include "service/store/Store.h"

namespace {

constexpr int kTransientFailure = 1;  // may pass: systemd starts the service again after a pause
constexpr int kBadConfiguration = 2;  // restarting would not mend it

// The line a program leaves as it stops: with its level, so that the journal ranks it.
int fatal(int exitCode, const std::string& what) {
  platform::Log::error(what);
  return exitCode;
}

// The configuration, or none after one line saying what is wrong with it.
std::optional<service::ServiceConfig> loadConfig(const std::string& configPath) {
  try {
    return service::ServiceConfig::load(configPath);
  } catch (const platform::ConfigError& e) {
    fatal(kBadConfiguration, std::string("bad configuration: ") + e.what());
    return std::nullopt;
  }
}

int admin(const std::string& configPath, const std::vector<std::string>& args) {
  const auto config = loadConfig(configPath);
  if (!config) return kBadConfiguration;
  return service::AdminCommand::run(*config, args, std::cout, std::cerr);
}

int checkConfig(const std::string& configPath) {
  const auto config = loadConfig(configPath);
  if (!config) return kBadConfiguration;
  try {
    service::ConfigCheck::run(*config);
  } catch (const platform::ConfigError& e) {
    return fatal(kBadConfiguration, std::string("bad configuration: ") + e.what());
  }
  std::cout << configPath << ": ok\n";
  return 0;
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
    return fatal(1, e.what());
  }
}

// Why the service could not start, as its exit code: a store that cannot be reached yet, or an
// address or port that cannot be taken yet (another process still holds it, the interface is not
// up), may pass; a bad setting, certificate or store file will not.
int startFailure(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const platform::ConfigError& e) {
    return fatal(kBadConfiguration, std::string("bad configuration: ") + e.what());
  } catch (const service::StoreUnavailable& e) {
    return fatal(kTransientFailure, std::string("the store cannot be reached: ") + e.what());
  } catch (const service::ListenError& e) {
    return fatal(kTransientFailure, e.what());
  } catch (const service::SqliteError& e) {
    const int primary = e.code() & 0xff;
    const bool busy = primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
    return fatal(busy ? kTransientFailure : kBadConfiguration, e.what());
  } catch (const std::exception& e) {
    return fatal(kBadConfiguration, e.what());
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
  } catch (...) {
    return startFailure(std::current_exception());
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
  // Under systemd (Type=notify) the unit becomes active once the store answers (a database may come up
  // after the service); elsewhere sd_notify does nothing. Until then /healthz answers 503.
  std::thread readiness([&] {
    bool waiting = false;
    while (!done && server->storeProblem()) {
      if (!waiting) sd_notify(0, "STATUS=waiting for the database");
      waiting = true;
      std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    if (!done) sd_notify(0, "READY=1");
  });
  server->serve();
  sd_notify(0, "STOPPING=1");
  done = true;
  readiness.join();
  pthread_kill(signals.native_handle(), SIGTERM);
  signals.join();
  server.reset();  // closes the store after the last request
  platform::Log::info("stopped");
  return 0;
}

// Every page and reference of the SQLite file: slow on a big file, so not done at start-up.
int checkStore(const std::string& configPath) {
  const auto config = loadConfig(configPath);
  if (!config) return kBadConfiguration;
  try {
    if (config->store != "sqlite") {
      std::cout << "the " << config->store << " store checks itself; nothing to do\n";
      return 0;
    }
    service::SqliteDatabase db(config->database, false);
    const auto problems = service::SqliteSchema::fullCheck(db);
    for (const auto& p : problems) std::cout << p << "\n";
    std::cout << config->database << ": " << (problems.empty() ? "ok" : "damaged") << "\n";
    return problems.empty() ? 0 : 1;
  } catch (const std::exception& e) {
    return fatal(kBadConfiguration, e.what());
  }
}

}  // namespace

int main(int argc, char** argv) {
  using Mode = service::ServiceCommand::Mode;
  service::ServiceCommand command;
  try {
    command = service::parseServiceCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const service::CommandLineError& e) {
    std::cerr << "orbit-hop-cloud: " << e.what() << " (see --help)\n";
    return kBadConfiguration;
  }
  switch (command.mode) {
    case Mode::Help: std::cout << service::serviceUsage(); return 0;
    case Mode::Version: std::cout << "orbit-hop-cloud " << ORBIT_VERSION << "\n"; return 0;
    case Mode::Serve: return serve(command.configFile);
    case Mode::CheckConfig: return checkConfig(command.configFile);
    case Mode::Admin: return admin(command.configFile, command.adminArgs);
    case Mode::CheckStore: return checkStore(command.path);
    case Mode::InitDev: return initDev(command.path);
  }
  return kBadConfiguration;
}
