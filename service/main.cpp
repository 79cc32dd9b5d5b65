// orbit-hop-cloud: serves the game's cloud data over HTTPS, or writes a local development setup.
#include <pthread.h>
#include <signal.h>
#include <systemd/sd-daemon.h>

#include <atomic>
#include <cstdio>
#include <exception>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/Config.h"
#include "platform/Log.h"
#include "service/admin/AdminCommand.h"
#include "service/http/CloudServer.h"
#include "service/setup/DevSetup.h"
#include "service/setup/ServiceConfig.h"

namespace {

constexpr int kBadConfiguration = 2;

const char* const kUsage =
    "usage: orbit-hop-cloud --config FILE   serve with the settings of FILE (TOML)\n"
    "       orbit-hop-cloud --init-dev DIR  write a local development setup into DIR\n"
    "       orbit-hop-cloud --config FILE admin COMMAND   operator commands on the store, also while it\n"
    "                       serves: remove ID, set-score ID N, set-diamonds ID N, show ID, top N,\n"
    "                       backup FILE, prune-tokens, check (exit 1: no such record or a failure)\n"
    "       orbit-hop-cloud --help | --version\n"
    "Every key of FILE can be overridden by the environment variable ORBIT_HOP_CLOUD_<key>.\n"
    "Once it accepts connections it prints 'listening on https://ADDRESS:PORT/mcm/api' (and tells\n"
    "systemd it is ready); SIGTERM or SIGINT finish the requests in flight and stop it.\n"
    "Exit codes: 0 stopped in order, 1 a failure while running, 2 a bad command line or configuration.\n";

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

int serve(const std::string& configPath) {
  const auto loaded = loadConfig(configPath);
  if (!loaded) return kBadConfiguration;
  const service::ServiceConfig& config = *loaded;

  // SIGTERM and SIGINT are taken by one thread, which stops the server; every other thread keeps them blocked.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  signal(SIGPIPE, SIG_IGN);

  std::unique_ptr<service::CloudServer> server;
  try {
    server = std::make_unique<service::CloudServer>(config);
    server->bind();
  } catch (const platform::ConfigError& e) {
    std::cerr << "orbit-hop-cloud: bad configuration: " << e.what() << "\n";
    return kBadConfiguration;
  } catch (const std::exception& e) {
    std::cerr << "orbit-hop-cloud: " << e.what() << "\n";
    return 1;
  }

  std::atomic<bool> done{false};
  std::thread signals([&] {
    int signal = 0;
    sigwait(&stopSignals, &signal);
    if (done) return;
    platform::Log::info(std::string("stopping on ") + (signal == SIGINT ? "SIGINT" : "SIGTERM"));
    server->stop();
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
  if (argc >= 4 && option == "--config" && std::string(argv[3]) == "admin")
    return admin(argv[2], std::vector<std::string>(argv + 4, argv + argc));
  return usage();
}
