#pragma once
// A test with its own orbit-hop-cloud: a dev setup made by --init-dev in a temporary directory, the
// service on a free loopback port with a database file of its own, and a client signed with the setup's keys.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "CloudClient.h"
#include "CloudProcess.h"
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
  // Settings the service of this test starts with, on top of the dev setup.
  virtual Environment serviceEnv() const { return {}; }
  void TearDown() override;

  // Starts (again) a service on the same database.
  void startService(const Environment& extra = {});
  CloudClient client() const;
  std::string serviceLog() const;

  // Checks the error object of a reply: name, message, and status and statusCode equal to the HTTP status.
  static void expectError(const Reply& r, long status);
  // Registers a user and returns its record id.
  std::string registerUser(CloudClient& c, const std::string& username, const std::string& email = "Player");
  // Sets the score through the header form of the update.
  Reply setScore(CloudClient& c, const std::string& id, const std::string& score);

  TempDir m_temp;
  DevFiles m_dev;
  std::unique_ptr<CloudProcess> m_service;
};

}  // namespace servicetest
