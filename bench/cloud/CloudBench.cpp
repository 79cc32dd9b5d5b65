// The service with one million user records, on SQLite and on PostgreSQL (one instance, and two sharing
// the load): throughput and latency of the leaderboard query (top 12) and of an update over HTTPS
// keep-alive from 64 connections, beside /healthz in the same run; acknowledged durable updates per
// second; a normal request's latency while 1,000 idle and 1,000 slow connections are held; the time
// from start to listening at one million rows. Beside them the floor of the same query done directly
// on the database. ORBIT_HOP_CLOUD_UNDER_TEST=/path/to/orbit-hop-cloud measures another build.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <sys/resource.h>
#include <thread>

#include "CloudClient.h"
#include "CloudProcess.h"
#include "PgCluster.h"
#include "TempDir.h"
#include "TlsProbe.h"
#include "platform/core/Config.h"
#include "service/api/Pbkdf2Hash.h"
#include "service/store/PgConnection.h"
#include "service/store/PgStore.h"
#include "service/store/SqliteDatabase.h"
#include "service/store/SqliteStore.h"

namespace {

using Clock = std::chrono::steady_clock;
using servicetest::CloudClient;
using servicetest::CloudProcess;

constexpr int kUsers = 1000000;
// With a million users the ids are 0, 997, 1994 and so on up to 999991, which makes 1004 records
// that the updates choose from.
constexpr int kSampleEvery = 997;  // ids of every so many records are the ones updated
constexpr int kLatencyThreads = 64;
// With 64 threads this gives 19200 timed requests for one figure; beside the held connections, 8
// threads give 2400.
constexpr int kRequestsPerThread = 300;
constexpr int kHeldIdle = 1000;
constexpr int kHeldSlow = 1000;
constexpr int kHeldClientThreads = 8;
constexpr int kThroughputThreads = 64;
constexpr auto kThroughputTime = std::chrono::seconds(5);
const std::string kTop12 = R"({"order":"score DESC","limit":12})";
const std::string kTopSqlite =
    "SELECT id, email, score, diamond, created_ms, updated_ms FROM users ORDER BY score DESC, seq DESC LIMIT 12";
// PostgreSQL puts nulls first in a descending order, where SQLite puts them last. NULLS LAST makes
// both queries ask for the same order, and seq settles equal scores.
const std::string kTopPostgres =
    "SELECT id, email, score, diamond, created_ms, updated_ms FROM users ORDER BY score DESC NULLS LAST, seq DESC "
    "LIMIT 12";

// A figure that is a single number, such as a count of held connections or a size in MiB, is kept
// in perSecond, with the other two left at zero.
struct Figures {
  double p50us = 0, p99us = 0, perSecond = 0;
};
// Filled by the benchmarks as they run and read by printSummary. The figure names are plain string
// keys, so the one written and the one looked up must match to the letter.
std::map<std::string, std::map<std::string, Figures>> g_results;  // figure -> target -> value
std::vector<std::string> g_targets;

struct Dev {
  servicetest::TempDir temp;
  std::string dir, caFile, appId, appKey;
};
// Points at the static in setUp, so it is null until setUp has run; startInstance and clientFor
// need it.
Dev* g_dev = nullptr;

// One store with the service instances in front of it.
struct Target {
  std::string name;
  std::vector<CloudProcess*> instances;
  std::vector<std::string> ids;
};
// The registered benchmarks keep pointers to these elements, so the vector must not grow or change
// once registerBenchmarks has run.
std::vector<Target> g_runs;
std::vector<std::unique_ptr<CloudProcess>> g_processes;
std::unique_ptr<servicetest::PgCluster> g_postgres;
std::string g_sqlitePath;
double g_startupSeconds = 0;

// Pads the number to 24 hex digits: 255 becomes 22 zeros and 'ff'. The PostgreSQL loader builds
// its ids in SQL with the same padding, so one list of sample ids fits both stores.
std::string idOf(int i) {
  char id[32];
  std::snprintf(id, sizeof id, "%024x", i);
  return id;
}

std::vector<std::string> sampleIds() {
  std::vector<std::string> ids;
  for (int i = 0; i < kUsers; i += kSampleEvery) ids.push_back(idOf(i));
  return ids;
}

const std::string& passwordHash() {
  static const std::string hash = service::Pbkdf2Hash::make("secret", 1000);  // one hash: loading must be quick
  return hash;
}

// Fills the store directly, past the service. The store object is opened and closed first, in a
// block of its own, so that the users table exists before the plain connection inserts into it.
void loadSqlite(const std::string& path) {
  { service::SqliteStore schema(path); }
  service::SqliteDatabase db(path, false);
  // Skips the waits for the disk during the load. The setting belongs to this connection alone, so
  // the service's own connections, whose durable writes are measured, are not affected by it.
  db.exec("PRAGMA synchronous=OFF");
  // The fixed seed gives the same scores on every run of one build, so its figures are taken over
  // the same data.
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> score(0, 5000000);
  // One transaction holds all the inserts; without it each of the million rows would be a commit
  // of its own.
  db.exec("BEGIN");
  auto& insert = db.statement(
      "INSERT INTO users (id, username, password_hash, email, score, diamond, created_ms, updated_ms) "
      "VALUES (?, ?, ?, ?, ?, ?, 0, 0)");
  for (int i = 0; i < kUsers; ++i) {
    // The values go in the order of the statement's six placeholders: id, username, password hash
    // and email here, then score and diamond. The two times are literal zeros in the SQL.
    insert.bind(idOf(i)).bind("device-" + std::to_string(i)).bind(passwordHash()).bind("Player " + std::to_string(i));
    insert.bind(static_cast<std::int64_t>(score(rng))).bind(std::int64_t{3});
    insert.step();
    // Makes the one prepared statement ready to run again with the next row's values.
    insert.reset();
  }
  db.exec("COMMIT");
}

// As with SQLite, a store object is opened and closed first so that the table is there. The rows
// are then made inside the server by one INSERT over generate_series, which saves a million round
// trips.
void loadPostgres(const std::string& conninfo) {
  { service::PgStore schema(conninfo, service::PgPoolSettings{1, 0, std::chrono::milliseconds(1000), std::chrono::milliseconds(1000)}); }
  service::PgConnection db(conninfo);
  // The parameters travel as text, hence the cast of $2 to an integer. The series includes both
  // its ends, so it stops at kUsers - 1 to give exactly kUsers rows.
  db.exec("INSERT INTO users (id, username, password_hash, email, score, diamond, created_ms, updated_ms) "
          "SELECT lpad(to_hex(g), 24, '0'), 'device-' || g, $1, 'Player ' || g, (random() * 5000000)::integer, 3, 0, 0 "
          "FROM generate_series(0, $2::integer - 1) AS g",
          {passwordHash(), std::to_string(kUsers)});
  // Gives the planner statistics for the freshly loaded table, so the measured queries are not
  // planned blind. VACUUM cannot run inside a transaction block, so it is a statement by itself.
  db.exec("VACUUM ANALYZE users");
}

// Starts a service on the shared configuration file, with the store and the limits replaced
// through its environment. Port 0 lets the system choose a free port, so several instances can run
// side by side. The returned pointer stays good when g_processes grows, because only the
// unique_ptrs move.
CloudProcess* startInstance(const std::string& store, const std::string& database, const std::string& log) {
  g_processes.push_back(std::make_unique<CloudProcess>(
      g_dev->dir + "/cloud.toml",
      servicetest::Environment{{"ORBIT_HOP_CLOUD_port", "0"},
                               {"ORBIT_HOP_CLOUD_store", store},
                               {"ORBIT_HOP_CLOUD_database", database},
                               {"ORBIT_HOP_CLOUD_threads", "96"},
                               {"ORBIT_HOP_CLOUD_pool_size", "40"},
                               // The users are loaded straight into the store, with no sessions to
                               // update as; the figures are of the store's writes.
                               {"ORBIT_HOP_CLOUD_updates_need_owner", "false"},
                               {"ORBIT_HOP_CLOUD_leaderboard", "claimed"},
                               // Held connections stay held for the figure taken beside them.
                               {"ORBIT_HOP_CLOUD_idle_timeout_ms", "120000"},
                               {"ORBIT_HOP_CLOUD_header_timeout_ms", "120000"},
                               {"ORBIT_HOP_CLOUD_handshake_timeout_ms", "120000"}},
      g_dev->temp.file(log)));
  return g_processes.back().get();
}

// Prepares what the benchmarks need, in a fixed order: the development configuration, whose CA
// file and application keys the clients use, then for each store the rows first and the service on
// top of them after. A target is added only once its instances have been started.
void setUp() {
  static Dev dev;
  g_dev = &dev;
  dev.dir = dev.temp.file("dev");
  if (CloudProcess::run({"--init-dev", dev.dir}, {}).exitCode != 0) throw std::runtime_error("init-dev failed");
  const auto game = platform::Config::load(dev.dir + "/game.toml", "ORBIT_BENCH_NONE_");
  dev.caFile = game.string("ca_file", "");
  dev.appId = game.string("AppID", "");
  dev.appKey = game.string("AppKey", "");

  g_sqlitePath = dev.temp.file("million.sqlite");
  auto t0 = Clock::now();
  loadSqlite(g_sqlitePath);
  auto t1 = Clock::now();
  CloudProcess* sqlite = startInstance("sqlite", g_sqlitePath, "sqlite.log");
  auto t2 = Clock::now();
  std::printf("sqlite: loaded %d users in %.1f s; the service opened, checked the store and listened in %.1f s\n",
              kUsers, std::chrono::duration<double>(t1 - t0).count(), std::chrono::duration<double>(t2 - t1).count());
  g_startupSeconds = std::chrono::duration<double>(t2 - t1).count();
  g_runs.push_back({"sqlite", {sqlite}, sampleIds()});

  if (servicetest::PgCluster::available()) {
    g_postgres = std::make_unique<servicetest::PgCluster>(dev.temp.path() / "pg");
    t0 = Clock::now();
    loadPostgres(g_postgres->conninfo());
    t1 = Clock::now();
    CloudProcess* first = startInstance("postgresql", g_postgres->conninfo(), "pg1.log");
    CloudProcess* second = startInstance("postgresql", g_postgres->conninfo(), "pg2.log");
    std::printf("postgresql: loaded %d users in %.1f s\n", kUsers, std::chrono::duration<double>(t1 - t0).count());
    g_runs.push_back({"postgresql", {first}, sampleIds()});
    // Both PostgreSQL targets use the same database and share the first instance, so updates made
    // for one change rows that the other reads. The part of the name before the space is what
    // printSummary uses to find the direct query's figure.
    g_runs.push_back({"postgresql x2", {first, second}, sampleIds()});
  } else {
    std::printf("postgresql: not installed, its figures are left out\n");
  }
  for (const Target& t : g_runs) g_targets.push_back(t.name);
}

// Takes its own copy of the samples because it sorts them. For 19200 samples the median is element
// 9600 and the 99th percentile element 19008. There must be at least one sample.
Figures summarise(std::vector<double> us, double seconds) {
  std::sort(us.begin(), us.end());
  return {us[us.size() / 2], us[us.size() * 99 / 100], static_cast<double>(us.size()) / seconds};
}

void report(benchmark::State& state, const std::string& figure, const std::string& target, const Figures& f) {
  // A later call for the same figure and target replaces the earlier one. Google Benchmark may
  // call a benchmark several times while it looks for an iteration count, and the last run is the
  // one that stays for the summary.
  g_results[figure][target] = f;
  state.counters["p50_us"] = f.p50us;
  state.counters["p99_us"] = f.p99us;
  state.counters["req_per_s"] = f.perSecond;
}

CloudClient clientFor(const Target& t, int thread) {
  // Spreads the clients over the instances by turns: with two instances, even threads go to the
  // first and odd ones to the second, 32 each out of 64.
  const CloudProcess& p = *t.instances[static_cast<std::size_t>(thread) % t.instances.size()];
  return CloudClient(p.baseUrl(), g_dev->caFile, g_dev->appId, g_dev->appKey);
}

using Request = std::function<long(CloudClient&, std::mt19937&)>;

// One request kind from several keep-alive clients at once, each request timed.
void overHttps(benchmark::State& state, const Target& target, const std::string& figure, const Request& request,
               int connections = kLatencyThreads) {
  for (auto _ : state) {
    // Sized before the threads start and not resized after, so each thread can append to its own
    // inner vector without a lock.
    std::vector<std::vector<double>> perThread(static_cast<std::size_t>(connections));
    std::atomic<long> failures{0};
    const auto start = Clock::now();
    std::vector<std::thread> threads;
    for (int t = 0; t < connections; ++t) {
      threads.emplace_back([&, t] {
        CloudClient c = clientFor(target, t);
        // Seeding with the thread's number gives each client its own sequence of ids and scores,
        // the same one in every run.
        std::mt19937 rng(static_cast<unsigned>(t));
        request(c, rng);  // the first request opens the connection; keep-alive serves the rest
        for (int i = 0; i < kRequestsPerThread; ++i) {
          const auto t0 = Clock::now();
          if (request(c, rng) != 200) ++failures;
          perThread[static_cast<std::size_t>(t)].push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
        }
      });
    }
    // The samples are merged only after this join, when no thread writes to them any more.
    for (auto& t : threads) t.join();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    // The benchmark is registered with manual time, so the wall time of the whole batch is what
    // counts as the iteration.
    state.SetIterationTime(seconds);
    std::vector<double> all;
    for (auto& v : perThread) all.insert(all.end(), v.begin(), v.end());
    if (failures) state.SkipWithError("requests failed");
    report(state, figure, target.name, summarise(std::move(all), seconds));
  }
}

Request updateOf(const Target& target) {
  // Holds the target by reference, so the target must outlive the returned function; the callers
  // pass elements of g_runs. One such function can serve many threads, because the client and the
  // random generator come in as arguments.
  return [&target](CloudClient& c, std::mt19937& rng) {
    const std::string& id = target.ids[rng() % target.ids.size()];
    // The pieces join into a body such as {"score":"42","_method":"PUT"}, with the score as a
    // quoted string. The request is a POST that names PUT as its real method, both in the body and
    // in the header.
    return c.post("/user/" + id, R"({"score":")" + std::to_string(rng() % 5000000) + R"(","_method":"PUT"})",
                  {"X-HTTP-Method-Override: PUT"})
        .status;
  };
}

// As many clients as the server has room for, sending updates back to back: the updates acknowledged per
// second, each one durable (committed and synced) before its reply.
void durableUpdates(benchmark::State& state, const Target& target) {
  const Request update = updateOf(target);
  for (auto _ : state) {
    std::atomic<long> acknowledged{0}, failed{0};
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    const auto start = Clock::now();
    for (int t = 0; t < kThroughputThreads; ++t) {
      threads.emplace_back([&, t] {
        CloudClient c = clientFor(target, t);
        std::mt19937 rng(static_cast<unsigned>(100 + t));
        while (!stop) (update(c, rng) == 200 ? acknowledged : failed)++;
      });
    }
    std::this_thread::sleep_for(kThroughputTime);
    // The flag is read between requests, so each client still finishes the one it has under way.
    // The elapsed time is therefore taken after the join, and covers those last replies too.
    stop = true;
    for (auto& t : threads) t.join();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    state.SetIterationTime(seconds);
    if (failed) state.SkipWithError("updates failed");
    // For example, 60000 acknowledged updates in 5.0 seconds give 12000 per second.
    const double rate = static_cast<double>(acknowledged) / seconds;
    state.counters["durable_updates_per_s"] = rate;
    g_results["durable updates"][target.name].perSecond = rate;
    if (target.name == "sqlite") {
      // The write-ahead log right after the storm: it should stay near its bound, not grow with the run.
      std::error_code ec;
      const auto bytes = std::filesystem::file_size(g_sqlitePath + "-wal", ec);
      // Kept in MiB, or -1 when the size of the log cannot be read.
      g_results["wal after storm"][target.name].perSecond = ec ? -1.0 : static_cast<double>(bytes) / (1024 * 1024);
    }
  }
}

// Connections that cost a thread-per-connection server a thread each: idle ones (TLS done, nothing
// sent) and slow ones (half a request head, a byte a second).
class HeldConnections {
 public:
  // Opens the connections from 32 threads that draw numbers from one shared counter. Numbers below
  // idle become idle connections and the rest slow ones: with 1000 of each, 999 is idle and 1000
  // is slow. The constructor returns once every number has been tried.
  HeldConnections(int port, int idle, int slow) {
    std::mutex mutex;
    std::vector<std::thread> openers;
    std::atomic<int> next{0};
    for (int t = 0; t < 32; ++t) {
      openers.emplace_back([&] {
        for (int i = next++; i < idle + slow; i = next++) {
          try {
            auto probe = std::make_unique<servicetest::TlsProbe>(port, std::chrono::seconds(3));
            // A number whose connection fails is not tried again, so fewer may be held than were
            // asked for. That is why idle() and slow() give the real counts, which go into the
            // summary.
            if (!probe->handshake()) continue;
            // The text stops inside a header's value, without the blank line that ends a request
            // head, so the server keeps waiting for the rest.
            if (i >= idle && !probe->send("GET /healthz HTTP/1.1\r\nX-Slow: ")) continue;
            const std::lock_guard lock(mutex);
            (i < idle ? m_idle : m_slow).push_back(std::move(probe));
          } catch (const std::exception&) {
            // counted as not held
          }
        }
      });
    }
    // After this join nothing adds to the two lists, so the pacer can walk m_slow without the
    // mutex.
    for (auto& t : openers) t.join();
    m_pacer = std::thread([this] {
      while (!m_stop) {
        for (auto& p : m_slow) p->send("a");
        // The second between two bytes is slept in ten short steps, so that the destructor does
        // not wait a whole second for the pacer to see the stop flag.
        for (int i = 0; i < 10 && !m_stop; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
    });
  }
  // The pacer uses m_slow and m_stop, so it has to end before the members go. A std::thread
  // destroyed while still joinable would also terminate the program.
  ~HeldConnections() {
    m_stop = true;
    m_pacer.join();
  }
  std::size_t idle() const { return m_idle.size(); }
  std::size_t slow() const { return m_slow.size(); }

 private:
  std::vector<std::unique_ptr<servicetest::TlsProbe>> m_idle, m_slow;
  std::atomic<bool> m_stop{false};
  std::thread m_pacer;
};

template <class Run>
void directQuery(benchmark::State& state, const std::string& target, Run run) {
  // Each call is timed by hand because the percentiles need single samples, while Google
  // Benchmark's own loop decides how many calls there are.
  std::vector<double> us;
  const auto start = Clock::now();
  for (auto _ : state) {
    const auto t0 = Clock::now();
    if (run() != 12) state.SkipWithError("the query did not give 12 rows");
    us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
  }
  report(state, "top-12 direct", target, summarise(std::move(us), std::chrono::duration<double>(Clock::now() - start).count()));
}

// The functions given here run later, inside RunSpecifiedBenchmarks, but the list of targets is
// read now, so setUp must have filled g_runs and g_postgres already.
void registerBenchmarks() {
  benchmark::RegisterBenchmark("sqlite/top12_direct", [](benchmark::State& state) {
    service::SqliteDatabase db(g_sqlitePath, false);
    // Prepared once outside the timed part, so the figure covers running the statement and reading
    // its rows.
    auto& query = db.statement(kTopSqlite);
    directQuery(state, "sqlite", [&] {
      int rows = 0;
      while (query.step()) {
        benchmark::DoNotOptimize(query.text(0));
        ++rows;
      }
      // Ends the finished run of the statement, so that the next call starts the query from its
      // first row again.
      query.reset();
      return rows;
    });
  })->MinTime(1.0);
  if (g_postgres) {
    benchmark::RegisterBenchmark("postgresql/top12_direct", [](benchmark::State& state) {
      service::PgConnection db(g_postgres->conninfo());
      directQuery(state, "postgresql", [&] { return db.exec(kTopPostgres).rows(); });
    })->MinTime(1.0);
  }
  for (const Target& target : g_runs) {
    // The lambdas copy this pointer to the element of g_runs, and it is still valid when they run
    // after this loop has ended.
    const Target* t = &target;
    const std::string healthz = t->instances[0]->rootUrl() + "/healthz";
    // One iteration is enough, because each of these benchmarks makes its own batch of requests
    // from many threads and reports the time it measured itself.
    auto latency = [](const std::string& name, auto fn) {
      benchmark::RegisterBenchmark(name.c_str(), fn)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
    };
    latency(t->name + "/https_trivial", [t](benchmark::State& s) {
      overHttps(s, *t, "https trivial", [t](CloudClient& c, std::mt19937&) {
        // The health check lies at the server's root, so the API path is cut from the end of the
        // base URL before '/healthz' is added.
        return c.send("GET", c.baseUrl().substr(0, c.baseUrl().rfind("/mcm/api")) + "/healthz", "", c.signedNow(), {})
            .status;
      });
    });
    latency(t->name + "/https_top12", [t](benchmark::State& s) {
      const std::string path = "/user" + CloudClient::filter(kTop12);
      overHttps(s, *t, "https top-12", [path](CloudClient& c, std::mt19937&) { return c.get(path).status; });
    });
    latency(t->name + "/https_update", [t](benchmark::State& s) { overHttps(s, *t, "https update", updateOf(*t)); });
    latency(t->name + "/held_trivial_and_top12", [t](benchmark::State& s) {
      // Must be declared before the requests are measured: the connections are held until the end
      // of this scope, and so for the whole batch. All of them go to the target's first instance.
      const HeldConnections held(servicetest::TlsProbe::portOf(t->instances[0]->baseUrl()), kHeldIdle, kHeldSlow);
      g_results["held idle"][t->name].perSecond = static_cast<double>(held.idle());
      g_results["held slow"][t->name].perSecond = static_cast<double>(held.slow());
      const std::string path = "/user" + CloudClient::filter(kTop12);
      overHttps(
          s, *t, "held: top-12", [path](CloudClient& c, std::mt19937&) { return c.get(path).status; },
          kHeldClientThreads);
    });
    latency(t->name + "/durable_updates", [t](benchmark::State& s) { durableUpdates(s, *t); });
  }
}

void printSummary() {
  std::printf("\n%-34s", "");
  for (const auto& t : g_targets) std::printf(" %16s", t.c_str());
  std::printf("\n");
  // Prints one line with a column for each target. The pointer to member chooses which of the
  // three values is shown, and a target without this figure, as when a filter left its benchmark
  // out, gets a dash.
  auto row = [](const std::string& label, const std::string& figure, double Figures::*field) {
    std::printf("%-34s", label.c_str());
    for (const auto& t : g_targets) {
      const auto it = g_results[figure].find(t);
      if (it == g_results[figure].end())
        std::printf(" %16s", "-");
      else
        std::printf(" %16.1f", it->second.*field);
    }
    std::printf("\n");
  };
  row("top-12 direct p50 (us)", "top-12 direct", &Figures::p50us);
  row("top-12 direct p99 (us)", "top-12 direct", &Figures::p99us);
  row("https trivial req/s (64 conn)", "https trivial", &Figures::perSecond);
  row("https top-12 req/s (64 conn)", "https top-12", &Figures::perSecond);
  row("https update req/s (64 conn)", "https update", &Figures::perSecond);
  row("https trivial p50 (us)", "https trivial", &Figures::p50us);
  row("https trivial p99 (us)", "https trivial", &Figures::p99us);
  row("https top-12 p50 (us)", "https top-12", &Figures::p50us);
  row("https top-12 p99 (us)", "https top-12", &Figures::p99us);
  row("https update p50 (us)", "https update", &Figures::p50us);
  row("https update p99 (us)", "https update", &Figures::p99us);
  row("durable updates per second", "durable updates", &Figures::perSecond);
  row("sqlite WAL after the storm (MiB)", "wal after storm", &Figures::perSecond);
  row("held idle connections", "held idle", &Figures::perSecond);
  row("held slow connections", "held slow", &Figures::perSecond);
  row("held: top-12 p50 (us)", "held: top-12", &Figures::p50us);
  row("held: top-12 p99 (us)", "held: top-12", &Figures::p99us);
  std::printf("%-34s %16.3f\n", "sqlite start-up at 1M rows (s)", g_startupSeconds);
  for (const auto& t : g_targets) {
    const Figures top = g_results["https top-12"][t], trivial = g_results["https trivial"][t];
    const Figures update = g_results["https update"][t];
    // The direct query is measured once for each store, so 'postgresql x2' is cut to 'postgresql'
    // to find it. A name without a space, such as 'sqlite', stays whole.
    const std::string store = t.substr(0, t.find(' '));
    const Figures direct = g_results["top-12 direct"][store];
    // Both medians are divisors below. They are zero when their benchmark did not run, and the
    // target's comparison is then left out.
    if (trivial.p50us <= 0 || direct.p50us <= 0) continue;
    std::printf("%s: top-12 over https / trivial endpoint p50 %.2fx p99 %.2fx; / direct query p50 %.1fx; "
                "update / trivial p50 %.1fx\n",
                t.c_str(), top.p50us / trivial.p50us, top.p99us / trivial.p99us, top.p50us / direct.p50us,
                update.p50us / trivial.p50us);
    // The latencies are in microseconds, so 5 ms is compared as 5000. As an example, 13000 top-12
    // requests a second beside 20000 trivial ones is 65%, which meets the 60% target.
    std::printf("%s: targets top-12 req/s >= 60%% of /healthz's %s (%.0f%%), top-12 p99 < 5 ms %s, "
                "held p99 < 50 ms %s, >= 10000 durable updates/s %s, update p99 < 10 ms %s\n",
                t.c_str(), top.perSecond >= 0.6 * trivial.perSecond ? "met" : "missed",
                100.0 * top.perSecond / trivial.perSecond, top.p99us < 5000 ? "met" : "missed",
                g_results["held: top-12"][t].p99us < 50000 ? "met" : "missed",
                g_results["durable updates"][t].perSecond >= 10000 ? "met" : "missed",
                update.p99us < 10000 ? "met" : "missed");
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Takes the benchmark library's own flags out of the arguments before anything else runs.
  benchmark::Initialize(&argc, argv);
  // Two thousand held connections and the clients beside them need the descriptors.
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) == 0) {
    // A process may raise its soft limit up to the hard one without privileges. This comes before
    // setUp because the service processes started there inherit the limit, and they hold the other
    // end of the connections.
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
  }
  setUp();
  registerBenchmarks();
  benchmark::RunSpecifiedBenchmarks();
  printSummary();
  // The services stop before the database cluster they are connected to. Both are cleared here and
  // not left to the end of the program, because the static Dev in setUp is created after these
  // globals and would be destroyed before them, along with its temporary directory.
  g_processes.clear();
  g_postgres.reset();
  benchmark::Shutdown();
  return 0;
}
