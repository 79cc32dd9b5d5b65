#pragma once
// A test with its own orbit-hop-cloud: a dev setup made by --init-dev in a temporary directory, the
// service on a free loopback port with a store of its own (a SQLite file, or a PostgreSQL cluster of its
// own), and a client signed with the setup's keys.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <mutex>
#include <vector>
#include <string>

#include "CloudClient.h"
#include "CloudProcess.h"
#include "PgCluster.h"
#include "TempDir.h"

namespace servicetest {

struct DevFiles {
  std::string dir;
  std::string cloudToml;
  std::string caFile;
  std::string appId;
  std::string appKey;
  std::string accountPassword;
  std::string database;
};

class CloudFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  // "sqlite" or "postgresql"; the tests that run on both stores take it from their parameter.
  virtual std::string storeKind() const { return "sqlite"; }
  bool onPostgres() const { return storeKind() == "postgresql"; }
  // The password hashes as the store keeps them, in registration order.
  std::vector<std::string> storedPasswordHashes() const;
  // Runs SQL on the test's store beside the service (to set up what no request can make, such as an
  // expired token).
  void execSql(const std::string& sql) const;
  // Settings the service of this test starts with, on top of the dev setup.
  virtual Environment serviceEnv() const { return {}; }
  // Whether the service keeps its default leaderboard of replayed runs; else it shows scores as
  // written ("claimed"), as the tests of storing and listing them need.
  virtual bool verifiedBoard() const { return false; }
  void TearDown() override;

  // Starts (again) a service on the same database.
  void startService(const Environment& extra = {});
  // One more instance on the same store, with a log of its own.
  std::unique_ptr<CloudProcess> startInstance(const std::string& logName) const;
  Environment instanceEnv() const;
  CloudClient client() const;
  std::string serviceLog() const;
  // The service's log once it holds needle (the request log is written after the reply has gone).
  std::string serviceLogHolding(const std::string& needle) const;

  // Checks the error object of a reply: name, message, and status and statusCode equal to the HTTP status.
  static void expectError(const Reply& r, long status);
  // Logs in with the setup's password and returns the session token (empty when the login failed).
  std::string loginToken(CloudClient& c, const std::string& username);
  // Runs "orbit-hop-cloud --config cloud.toml admin ARGS..." on this test's store.
  Finished admin(const std::vector<std::string>& args) const;
  // Registers a user and returns its record id.
  std::string registerUser(CloudClient& c, const std::string& username, const std::string& email = "Player");
  // Sets the score through the header form of the update, as the record's owner.
  Reply setScore(CloudClient& c, const std::string& id, const std::string& score);
  // The owner's session token of a record registered by registerUser (logged in once, then kept).
  std::string ownerToken(CloudClient& c, const std::string& id);
  // The "authorization" header line that makes an update its owner's.
  std::vector<std::string> asOwner(CloudClient& c, const std::string& id, std::vector<std::string> more = {});

  std::map<std::string, std::string> m_usernames;  // record id -> user name, of registerUser
  std::mutex m_tokensMutex;  // guards the two maps below: tests register and update from several threads
  std::map<std::string, std::string> m_tokens;     // record id -> session token, of ownerToken
  TempDir m_temp;
  DevFiles m_dev;
  std::unique_ptr<PgCluster> m_postgres;
  std::unique_ptr<CloudProcess> m_service;
};

// The tests that run on both stores: TEST_P on a fixture made with this, instantiated with kStores.
template <class Base>
class OnEachStore : public Base, public ::testing::WithParamInterface<std::string> {
 protected:
  std::string storeKind() const override { return this->GetParam(); }
};

}  // namespace servicetest

#define ORBIT_ON_EACH_STORE(Fixture)                                                                      \
  INSTANTIATE_TEST_SUITE_P(Store, Fixture, ::testing::Values(std::string("sqlite"), std::string("postgresql")), \
                           [](const auto& storeParam) { return storeParam.param; })
