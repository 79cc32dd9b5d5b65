// Successful logins per second per core. First the password hash alone, one verification at a time on one
// core: the PBKDF2 of the first releases and Argon2id at the cost the service uses (and two stronger ones,
// to show what they would cost). Then the real orbit-hop-cloud on loopback: 16 keep-alive clients logging
// in back to back for a few seconds, the logins counted and divided by the CPU time the service used.
// ORBIT_HOP_CLOUD_BEFORE=/path/to/an/older/orbit-hop-cloud measures that build the same way, beside this one.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include <nlohmann/json.hpp>

#include "CloudClient.h"
#include "CloudProcess.h"
#include "TempDir.h"
#include "platform/core/Config.h"
#include "service/api/Argon2Hash.h"
#include "service/api/PasswordHasher.h"
#include "service/api/Pbkdf2Hash.h"

namespace {

using Clock = std::chrono::steady_clock;
using servicetest::CloudClient;
using servicetest::CloudProcess;

// Also the number of registered users: client i registers and logs in as bench-i. Each thread
// waits for its answer before posting again, so at most 16 logins are in flight, below the 64
// given for the hash queue.
constexpr int kClients = 16;
constexpr int kHashThreads = 4;
constexpr auto kRunTime = std::chrono::seconds(6);
constexpr const char* kPassword = "pw1234";

double secondsSince(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

// Verifications per second on this one thread, over at least a second.
double verificationsPerSecond(const std::function<bool()>& verify) {
  const auto t0 = Clock::now();
  int n = 0;
  // At least three calls, however slow: at 0.5 s each, the loop ends after three and returns 3 /
  // 1.5 = 2.0 per second.
  while (n < 3 || secondsSince(t0) < 1.0) {
    // A rejected password would make the rate meaningless, so it ends the program.
    if (!verify()) std::abort();
    ++n;
  }
  return n / secondsSince(t0);
}

// The user and system CPU time a process has used, in seconds.
double cpuSeconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The process name, in parentheses, may itself hold spaces or parentheses, so fields are counted
  // from the last ')'. Adding 2 steps over it and the space, to field 3.
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string skip;
  for (int i = 3; i < 14; ++i) fields >> skip;  // state .. cmajflt: fields 3 to 13
  double user = 0, system = 0;
  fields >> user >> system;
  // Both values are in clock ticks and cover all threads of the process. At 100 ticks a second,
  // 250 user and 50 system give 3.0 s.
  return (user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Shared by both service runs, so they use the same configuration and app credentials. main fills
// dir first, since the other strings are read from the game.toml inside it.
struct Dev {
  servicetest::TempDir temp;
  std::string dir, caFile, appId, appKey;
};

struct Run {
  double perSecond = 0;
  double perCpuSecond = 0;
};

// The label names the database and the log, so each run registers the same user names in a
// database of its own.
Run measureService(const Dev& dev, const std::string& label) {
  const std::string database = dev.temp.file(label + ".sqlite");
  CloudProcess service(dev.dir + "/cloud.toml",
                       {{"ORBIT_HOP_CLOUD_port", "0"},
                        {"ORBIT_HOP_CLOUD_database", database},
                        {"ORBIT_HOP_CLOUD_hash_threads", std::to_string(kHashThreads)},
                        {"ORBIT_HOP_CLOUD_hash_queue", "64"},
                        {"ORBIT_HOP_CLOUD_registrations_per_hour", "1000000"}},
                       dev.temp.file(label + ".log"));
  // Filled completely before any thread starts, because growing the vector may move its elements.
  // Afterwards each thread uses only its own client.
  std::vector<CloudClient> clients;
  for (int i = 0; i < kClients; ++i) {
    clients.emplace_back(service.baseUrl(), dev.caFile, dev.appId, dev.appKey);
    const nlohmann::json body = {{"username", "bench-" + std::to_string(i)}, {"password", kPassword}, {"email", "B"}};
    // Nothing catches this exception, so a failed registration ends the benchmark.
    if (clients.back().post("/user", body.dump()).status != 200) throw std::runtime_error(label + ": registration failed");
  }
  std::atomic<bool> stop{false};
  std::atomic<long> logins{0}, failed{0};
  std::vector<std::thread> threads;
  // Read after the registrations, so that the CPU time they cost is not charged to the logins.
  const double cpu0 = cpuSeconds(service.pid());
  const auto t0 = Clock::now();
  for (int i = 0; i < kClients; ++i) {
    // The loop variable is captured by value because it changes while threads start. The rest is
    // captured by reference, so the threads must be joined before these locals go.
    threads.emplace_back([&, i] {
      const nlohmann::json body = {{"username", "bench-" + std::to_string(i)}, {"password", kPassword}};
      while (!stop) (clients[static_cast<std::size_t>(i)].post("/user/login", body.dump()).status == 200 ? logins : failed)++;
    });
  }
  std::this_thread::sleep_for(kRunTime);
  stop = true;
  // A thread sees stop only between requests and finishes the login it is in. Both closing
  // readings wait for that, so the divisor is the real elapsed time, slightly over kRunTime.
  for (auto& t : threads) t.join();
  const double seconds = secondsSince(t0);
  const double cpu = cpuSeconds(service.pid()) - cpu0;
  if (failed > 0) std::printf("%s: %ld logins failed (hashing pool full)\n", label.c_str(), failed.load());
  // With 600 logins in 6 s and 12 s of service CPU, this gives 100 per second and 50 per
  // CPU-second. Failed logins are not counted, but their CPU time is.
  return {static_cast<double>(logins) / seconds, static_cast<double>(logins) / cpu};
}

}  // namespace

int main() {
  std::printf("password hash alone, one core (verifications per second):\n");
  const std::string pbkdf2 = service::Pbkdf2Hash::make(kPassword, 600000);
  std::printf("  PBKDF2-SHA256, 600000 iterations (before)      %8.1f\n",
              verificationsPerSecond([&] { return service::PasswordHasher::verify(kPassword, pbkdf2); }));
  // Costs are memory in KiB, passes and lanes. The first row takes the service's own constant
  // while its label is fixed text, so a change to kCost needs the label changed too.
  const struct {
    const char* what;
    service::Argon2Cost cost;
  } argon[] = {{"Argon2id m=19 MiB t=2 p=1 (now, OWASP)        ", service::PasswordHasher::kCost},
               {"Argon2id m=46 MiB t=1 p=1 (OWASP, same class) ", {46 * 1024, 1, 1}},
               {"Argon2id m=64 MiB t=3 p=1 (stronger)          ", {64 * 1024, 3, 1}}};
  for (const auto& a : argon) {
    // Made outside the timed lambda, so only verification is measured.
    const std::string stored = service::Argon2Hash::make(kPassword, a.cost);
    std::printf("  %s %8.1f\n", a.what, verificationsPerSecond([&] { return service::PasswordHasher::verify(kPassword, stored); }));
  }

  Dev dev;
  dev.dir = dev.temp.file("dev");
  if (CloudProcess::run({"--init-dev", dev.dir}, {}).exitCode != 0) {
    std::fprintf(stderr, "init-dev failed\n");
    return 1;
  }
  const auto game = platform::Config::load(dev.dir + "/game.toml", "ORBIT_BENCH_NONE_");
  dev.caFile = game.string("ca_file", "");
  dev.appId = game.string("AppID", "");
  dev.appKey = game.string("AppKey", "");

  std::printf("orbit-hop-cloud on loopback, SQLite, %d hashing threads, %d clients logging in for %lld s:\n", kHashThreads,
              kClients, static_cast<long long>(kRunTime.count()));
  // Unset and empty are treated alike: the older build is skipped.
  std::string before = std::getenv("ORBIT_HOP_CLOUD_BEFORE") ? std::getenv("ORBIT_HOP_CLOUD_BEFORE") : "";
  if (!before.empty()) {
    // Set only around the first run. It must be cleared before the second, or both runs would
    // start under the same setting.
    setenv("ORBIT_HOP_CLOUD_UNDER_TEST", before.c_str(), 1);
    const Run r = measureService(dev, "before");
    unsetenv("ORBIT_HOP_CLOUD_UNDER_TEST");
    std::printf("  before (%s): %7.1f logins/s, %6.1f logins per CPU-second (per core)\n", before.c_str(), r.perSecond,
                r.perCpuSecond);
  } else {
    std::printf("  before: set ORBIT_HOP_CLOUD_BEFORE to an older build to measure it here\n");
  }
  const Run now = measureService(dev, "now");
  std::printf("  this build: %7.1f logins/s, %6.1f logins per CPU-second (per core)\n", now.perSecond, now.perCpuSecond);
  return 0;
}
