// The service with one million user records: latency of the leaderboard query (top 12) and of an update
// over HTTPS keep-alive from several client threads, acknowledged durable updates per second, and the floors
// they are measured against: the same query on SQLite directly, and a trivial endpoint of the same server.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <thread>

#include "CloudClient.h"
#include "CloudProcess.h"
#include "TempDir.h"
#include "platform/Config.h"
#include "service/PasswordHasher.h"
#include "service/SqliteDatabase.h"
#include "service/SqliteStore.h"

namespace {

using Clock = std::chrono::steady_clock;
using servicetest::CloudClient;

constexpr int kUsers = 1000000;
constexpr int kLatencyThreads = 8;
constexpr int kRequestsPerThread = 2000;
constexpr int kThroughputThreads = 64;
constexpr auto kThroughputTime = std::chrono::seconds(5);
const std::string kTop12 = R"({"order":"score DESC","limit":12})";
const std::string kTopQuery =
    "SELECT id, email, score, diamond, created_ms, updated_ms FROM users ORDER BY score DESC, seq DESC LIMIT ? "
    "OFFSET ?";

struct Latency {
  double p50us = 0, p99us = 0, perSecond = 0;
};
std::map<std::string, Latency> g_results;

struct World {
  servicetest::TempDir temp;
  std::string caFile, appId, appKey, database;
  std::vector<std::string> ids;  // a sample of record ids to update
  std::unique_ptr<servicetest::CloudProcess> service;

  CloudClient client() const { return CloudClient(service->baseUrl(), caFile, appId, appKey); }
};
World* g_world = nullptr;

void loadUsers(World& w) {
  { service::SqliteStore schema(w.database); }  // creates the tables
  service::SqliteDatabase db(w.database, false);
  db.exec("PRAGMA synchronous=OFF");
  const std::string hash = service::PasswordHasher(1000).hash("secret");  // one hash for all, loading must be quick
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> score(0, 5000000);
  db.exec("BEGIN");
  auto& insert = db.statement(
      "INSERT INTO users (id, username, password_hash, email, score, diamond, created_ms, updated_ms) "
      "VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
  char id[32];
  for (int i = 0; i < kUsers; ++i) {
    std::snprintf(id, sizeof id, "%024x", i);
    insert.bind(std::string_view(id)).bind("device-" + std::to_string(i)).bind(hash).bind("Player " + std::to_string(i));
    insert.bind(static_cast<std::int64_t>(score(rng))).bind(std::int64_t{3}).bind(std::int64_t{0}).bind(std::int64_t{0});
    insert.step();
    insert.reset();
    if (i % 997 == 0) w.ids.emplace_back(id);
  }
  db.exec("COMMIT");
}

void setUp() {
  static World world;
  g_world = &world;
  const std::string dir = world.temp.file("dev");
  if (servicetest::CloudProcess::run({"--init-dev", dir}, {}).exitCode != 0) throw std::runtime_error("init-dev failed");
  const auto game = platform::Config::load(dir + "/game.toml", "ORBIT_BENCH_NONE_");
  world.caFile = game.string("ca_file", "");
  world.appId = game.string("AppID", "");
  world.appKey = game.string("AppKey", "");
  world.database = world.temp.file("million.sqlite");
  const auto t0 = Clock::now();
  loadUsers(world);
  const auto t1 = Clock::now();
  world.service = std::make_unique<servicetest::CloudProcess>(
      dir + "/cloud.toml",
      servicetest::Environment{{"ORBIT_HOP_CLOUD_port", "0"},
                               {"ORBIT_HOP_CLOUD_database", world.database},
                               {"ORBIT_HOP_CLOUD_threads", "96"}},
      world.temp.file("service.log"));
  const auto t2 = Clock::now();
  std::printf("loaded %d users in %.1f s; the service opened and checked the store and listened in %.1f s\n", kUsers,
              std::chrono::duration<double>(t1 - t0).count(), std::chrono::duration<double>(t2 - t1).count());
}

Latency summarise(std::vector<double> us, double seconds) {
  std::sort(us.begin(), us.end());
  Latency l;
  l.p50us = us[us.size() / 2];
  l.p99us = us[us.size() * 99 / 100];
  l.perSecond = static_cast<double>(us.size()) / seconds;
  return l;
}

void report(benchmark::State& state, const std::string& name, const Latency& l) {
  g_results[name] = l;
  state.counters["p50_us"] = l.p50us;
  state.counters["p99_us"] = l.p99us;
  state.counters["req_per_s"] = l.perSecond;
}

// Runs one request kind from several keep-alive clients at once and measures each request.
template <class Request>
void overHttps(benchmark::State& state, const std::string& name, Request request) {
  for (auto _ : state) {
    std::vector<std::vector<double>> perThread(kLatencyThreads);
    std::atomic<long> failures{0};
    const auto start = Clock::now();
    std::vector<std::thread> threads;
    for (int t = 0; t < kLatencyThreads; ++t) {
      threads.emplace_back([&, t] {
        CloudClient c = g_world->client();
        std::mt19937 rng(static_cast<unsigned>(t));
        request(c, rng);  // the first request opens the connection; keep-alive serves the rest
        for (int i = 0; i < kRequestsPerThread; ++i) {
          const auto t0 = Clock::now();
          if (request(c, rng) != 200) ++failures;
          perThread[t].push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
        }
      });
    }
    for (auto& t : threads) t.join();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    state.SetIterationTime(seconds);
    std::vector<double> all;
    for (auto& v : perThread) all.insert(all.end(), v.begin(), v.end());
    if (failures) state.SkipWithError("requests failed");
    report(state, name, summarise(std::move(all), seconds));
  }
}

long updateRandom(CloudClient& c, std::mt19937& rng) {
  const auto& ids = g_world->ids;
  const std::string& id = ids[rng() % ids.size()];
  return c.post("/user/" + id, R"({"score":")" + std::to_string(rng() % 5000000) + R"(","_method":"PUT"})",
                {"X-HTTP-Method-Override: PUT"})
      .status;
}

void BM_SqliteTop12Direct(benchmark::State& state) {
  service::SqliteDatabase db(g_world->database, false);
  auto& query = db.statement(kTopQuery);
  std::vector<double> us;
  const auto start = Clock::now();
  for (auto _ : state) {
    const auto t0 = Clock::now();
    query.bind(std::int64_t{12}).bind(std::int64_t{0});
    int rows = 0;
    while (query.step()) {
      benchmark::DoNotOptimize(query.text(0));
      ++rows;
    }
    query.reset();
    if (rows != 12) state.SkipWithError("the query did not give 12 rows");
    us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
  }
  report(state, "sqlite top-12 (direct)", summarise(std::move(us), std::chrono::duration<double>(Clock::now() - start).count()));
}

void BM_HttpsTrivialEndpoint(benchmark::State& state) {
  const std::string url = g_world->service->rootUrl() + "/healthz";
  overHttps(state, "https trivial endpoint", [&](CloudClient& c, std::mt19937&) {
    return c.send("GET", url, "", c.signedNow(), {}).status;
  });
}

void BM_HttpsTop12(benchmark::State& state) {
  const std::string path = "/user" + CloudClient::filter(kTop12);
  overHttps(state, "https top-12", [&](CloudClient& c, std::mt19937&) { return c.get(path).status; });
}

void BM_HttpsUpdate(benchmark::State& state) { overHttps(state, "https update", updateRandom); }

// As many clients as the server has room for, each sending updates back to back: the updates per second
// that were acknowledged, each one durable (committed and synced) before its reply.
void BM_DurableUpdatesPerSecond(benchmark::State& state) {
  for (auto _ : state) {
    std::atomic<long> acknowledged{0}, failed{0};
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    const auto start = Clock::now();
    for (int t = 0; t < kThroughputThreads; ++t) {
      threads.emplace_back([&, t] {
        CloudClient c = g_world->client();
        std::mt19937 rng(static_cast<unsigned>(100 + t));
        while (!stop) (updateRandom(c, rng) == 200 ? acknowledged : failed)++;
      });
    }
    std::this_thread::sleep_for(kThroughputTime);
    stop = true;
    for (auto& t : threads) t.join();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    state.SetIterationTime(seconds);
    if (failed) state.SkipWithError("updates failed");
    state.counters["durable_updates_per_s"] = static_cast<double>(acknowledged) / seconds;
    g_results["durable updates"].perSecond = static_cast<double>(acknowledged) / seconds;
  }
}

BENCHMARK(BM_SqliteTop12Direct)->MinTime(2.0);
BENCHMARK(BM_HttpsTrivialEndpoint)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HttpsTop12)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HttpsUpdate)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DurableUpdatesPerSecond)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void printSummary() {
  std::printf("\n%-26s %12s %12s %14s\n", "", "p50 (us)", "p99 (us)", "per second");
  for (const auto& [name, l] : g_results) std::printf("%-26s %12.1f %12.1f %14.0f\n", name.c_str(), l.p50us, l.p99us, l.perSecond);
  const Latency& top = g_results["https top-12"];
  const Latency& trivial = g_results["https trivial endpoint"];
  const Latency& direct = g_results["sqlite top-12 (direct)"];
  const Latency& update = g_results["https update"];
  if (trivial.p50us > 0 && direct.p50us > 0) {
    std::printf("\nhttps top-12 / trivial endpoint: p50 %.2fx, p99 %.2fx\n", top.p50us / trivial.p50us, top.p99us / trivial.p99us);
    std::printf("https top-12 - trivial endpoint (the query's own share): p50 %.1f us; direct SQLite p50 %.1f us\n",
                top.p50us - trivial.p50us, direct.p50us);
    std::printf("https update / trivial endpoint: p50 %.2fx, p99 %.2fx\n", update.p50us / trivial.p50us, update.p99us / trivial.p99us);
  }
  std::printf("targets: top-12 p99 under 1000 us (%s), at least 5000 durable updates/s (%s)\n",
              top.p99us < 1000 ? "met" : "missed", g_results["durable updates"].perSecond >= 5000 ? "met" : "missed");
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  setUp();
  benchmark::RunSpecifiedBenchmarks();
  printSummary();
  g_world->service.reset();
  benchmark::Shutdown();
  return 0;
}
