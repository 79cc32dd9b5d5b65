// The store's faults while running and at start: /healthz tells the truth, writes that cannot reach the
// real database get 503, and every start-up problem is a clear error with exit code 2.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "CloudFixture.h"

namespace servicetest {
namespace {

// Damages the store under a running service, or starts a process with one bad setting, and checks
// what the health reply, a write or the exit code says about it. The running tests register a user
// and open a session first, then cause the fault, ask for health and try a write. The start-up
// tests stop the fixture's service and run the program to its end, reading its exit code and
// output.
class SqliteFaultsTest : public CloudFixture {
 protected:
  // Asks at the root address rather than under the API's base, and without application headers, so
  // health can be read without a key.
  Reply health() const {
    CloudClient c = client();
    return c.send("GET", m_service->rootUrl() + "/healthz", "", {}, {});
  }
};

TEST_F(SqliteFaultsTest, ADeletedReplacedOrReadOnlyFileIsReportedAndNotWrittenInVain) {
  struct Case {
    const char* name;
    std::function<void(const std::string&)> fault;
    const char* reason;
    bool writesRefused;
  } cases[] = {
      {"deleted",
       [](const std::string& db) {
         // The service still has the file open, so on a POSIX system it could go on writing to a
         // file that no longer has a name.
         for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(db + suffix);
       },
       "deleted", true},
      {"replaced",
       [](const std::string& db) {
         // The copy has the same content but is a different file. Only its identity tells it from
         // the one the service has open.
         std::filesystem::copy_file(db, db + ".copy");
         std::filesystem::rename(db + ".copy", db);
       },
       "replaced", true},
      {"made read-only", [](const std::string& db) { chmod(db.c_str(), 0444); }, "read-only", false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    std::filesystem::remove(m_dev.database);
    startService();
    CloudClient c = client();
    const std::string id = registerUser(c, std::string("device-") + k.name);
    // Must come before the fault, since opening a session needs a store that still answers.
    ownerToken(c, id);  // the session the writes below are made in, while the store serves
    EXPECT_EQ(health().status, 200);
    k.fault(m_dev.database);
    const Reply h = health();
    EXPECT_EQ(h.status, 503);
    EXPECT_EQ(h.json().value("status", ""), "unavailable");
    // A missing reason reads as an empty string, in which the search finds nothing, so the check
    // fails instead of throwing.
    EXPECT_NE(h.json().value("reason", "").find(k.reason), std::string::npos) << h.body;
    const Reply w = setScore(c, id, "42");
    if (k.writesRefused) {
      expectError(w, 503);
    } else {
      EXPECT_EQ(w.status, 200) << w.body;  // the open file still takes the write, durably
    }
    m_service.reset();
    // Gives back the write permission that the last case takes away. After the deleted case there
    // may be no file to change, and the result is ignored.
    chmod(m_dev.database.c_str(), 0644);
  }
}

TEST_F(SqliteFaultsTest, EveryStartUpProblemExitsWith2AndSaysWhat) {
  m_service.reset();
  const std::string readOnly = m_temp.file("read-only.sqlite");
  std::filesystem::copy_file(m_dev.database, readOnly);
  chmod(readOnly.c_str(), 0444);
  const std::string notADatabase = m_temp.file("garbage.sqlite");
  // 8,192 bytes of one letter: the file exists and can be read, but it lacks the SQLite header.
  std::ofstream(notADatabase) << std::string(8192, 'g');
  struct Case {
    const char* name;
    Environment env;
    const char* said;
    int exitCode;  // 2: restarting would not mend it; 1: it may pass (an interface not up yet)
  } cases[] = {
      {"read-only database", {{"ORBIT_HOP_CLOUD_database", readOnly}}, "read-only", 2},
      {"not a database", {{"ORBIT_HOP_CLOUD_database", notADatabase}}, "not a database", 2},
      {"no such directory", {{"ORBIT_HOP_CLOUD_database", m_temp.file("none/x.sqlite")}}, "cannot open", 2},
      {"not an address", {{"ORBIT_HOP_CLOUD_listen", "999.1.2.3"}}, "not an IP address", 2},
      {"an address not of this machine", {{"ORBIT_HOP_CLOUD_listen", "203.0.113.9"}}, "cannot listen", 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Environment env = instanceEnv();
    // The case's single setting is added to the instance's normal environment, so the rest of the
    // set-up stays as in a working start.
    env.insert(env.end(), k.env.begin(), k.env.end());
    const Finished f = CloudProcess::run({"--config", m_dev.cloudToml}, env);
    EXPECT_EQ(f.exitCode, k.exitCode) << f.err;
    EXPECT_NE(f.err.find(k.said), std::string::npos) << f.err;
  }
}

TEST_F(SqliteFaultsTest, ANewDatabaseIsLoggedWithItsPathAndTheFullCheckIsAnOperatorCommand) {
  EXPECT_NE(serviceLog().find("no database at '" + m_dev.database + "'; creating a new one"), std::string::npos)
      << serviceLog();
  CloudClient c = client();
  registerUser(c, "device-check");
  // Stopped first, so that the check has the file to itself and the later start finds an existing
  // database.
  m_service.reset();
  Environment env = instanceEnv();
  const Finished check = CloudProcess::run({"--check-store", m_dev.cloudToml}, env);
  EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
  EXPECT_NE(check.out.find(m_dev.database + ": ok"), std::string::npos) << check.out;
  startService();  // its log starts afresh: an existing database is not announced as new
  EXPECT_EQ(serviceLog().find("creating a new one"), std::string::npos) << serviceLog();
}

// Takes over health() and changes only the store kind. GoogleTest does not run the base fixture's
// tests again for a derived one.
class PostgresFaultsTest : public SqliteFaultsTest {
 protected:
  std::string storeKind() const override { return "postgresql"; }
};

TEST_F(PostgresFaultsTest, HealthIs503WhileTheDatabaseIsDownAndOkWhenItIsBack) {
  CloudClient c = client();
  const std::string id = registerUser(c, "device-pg");
  ownerToken(c, id);  // the session the writes below are made in, while the store serves
  EXPECT_EQ(health().status, 200);
  m_postgres->stop();
  const Reply down = health();
  EXPECT_EQ(down.status, 503);
  EXPECT_NE(down.json().value("reason", "").find("does not answer"), std::string::npos) << down.body;
  expectError(setScore(c, id, "7"), 503);
  m_postgres->start();
  long status = 0;
  // Allows 100 tries with 100 ms between them, about ten seconds plus the requests themselves. The
  // service is not restarted, so it has to reconnect by itself.
  for (int i = 0; i < 100 && status != 200; ++i) {
    status = health().status;
    if (status != 200) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_EQ(status, 200);
  // The session opened before the outage is used again, so it must have outlived it.
  EXPECT_EQ(setScore(c, id, "7").status, 200);
}

}  // namespace
}  // namespace servicetest
