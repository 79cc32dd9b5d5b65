#pragma once
// A real orbit-hop-cloud for one test: a dev setup made with --init-dev in a temporary directory,
// served on a free loopback port; the game's side of the setup for orbit-hop; and the game's own
// cloud client in this process (same keys, real HTTPS) to seed accounts and read them back.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CloudProcess.h"
#include "GameProcess.h"
#include "TempDir.h"
#include "online/CreateUserRsp.h"
#include "platform/Http.h"

namespace onlinetest {

// A number field of a service record as the tests compare it: 0 when absent or empty, -1 when not a
// decimal integer.
int serviceInt(const std::optional<std::string>& text);

class OnlineService {
 public:
  // With verifiedBoard the service keeps its default leaderboard of replayed runs.
  explicit OnlineService(bool verifiedBoard = false);
  ~OnlineService();

  // Starts the service (again, on the same database) or stops it.
  void start();
  void stop();

  const std::string& dir() const { return m_dir; }
  std::string file(const std::string& name) const { return m_temp.file(name); }
  // A launch of the game against this service (or against `urlMcm` instead), with a seed of its own.
  Launch launch(const std::string& prefs, const std::string& deviceId, std::optional<std::string> urlMcm = {}) const;
  const std::string& baseUrl() const { return m_baseUrl; }

  // A first launch of the game that only makes its account, adopted here; returns the record id (empty,
  // and the case failed, when the launch made none).
  std::string launchToMakeAccount(const std::string& prefs, const std::string& deviceId);
  // Through the game's own client.
  std::string registerAccount(const std::string& username, const std::string& email);
  // An account the game registered: its record id and its user name (the device id), so that its values
  // can be set here as its owner.
  void adopt(const std::string& id, const std::string& username) { m_usernames[id] = username; }
  void setScore(const std::string& id, const std::string& score);
  void setDiamond(const std::string& id, int diamond);
  CreateUserRsp read(const std::string& id);
  // The record id that a login with this user name and the setup's password names.
  std::string loginId(const std::string& username);
  std::vector<CreateUserRsp> leaderboard();

 private:
  void useClientSettings();
  std::string exchange(std::unique_ptr<platform::HttpRequest> request);

  servicetest::TempDir m_temp;
  std::string m_dir;
  std::unique_ptr<servicetest::CloudProcess> m_service;
  std::string m_baseUrl;
  // The accounts registered here (record id -> user name): seeding their values is done as their owner.
  std::map<std::string, std::string> m_usernames;
  // The session token of an account registered here.
  std::string ownerToken(const std::string& id);
  int m_started = 0;
  mutable int m_launches = 0;  // numbers each launch's seed
  bool m_verifiedBoard = false;
};

}  // namespace onlinetest
