/*
 * Runs the cloud service as a child process and talks to it with the game's own HTTP client inside
 * the test process. The constructor makes the setup directory and starts the service, which fixes
 * the base URL that later launches and client requests use. Seeding goes through one blocking
 * exchange per request, and an update first logs in with the user name remembered for that record
 * id. Failures throw, so a case stops at the broken setup step.
 */
#include "OnlineService.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "CloudProcess.h"
#include "CloudTestSupport.h"
#include "cloud/ApiCloudMcm.h"
#include "online/AccountSettings.h"
#include "online/DecimalText.h"
#include "online/ReqRegisterUser.h"
#include "online/Score.h"
#include "online/UploadDiamondTask.h"
#include "platform/core/Config.h"
#include "platform/storage/Prefs.h"

namespace onlinetest {
using servicetest::readFile;

// For example, an absent or "" field gives 0, "42" gives 42 and "abc" gives -1, so a malformed
// value cannot pass for an unset one.
int serviceInt(const std::optional<std::string>& text) {
  return text && !text->empty() ? ParseDecimalInt32(*text).value_or(-1) : 0;
}

// m_dir is built from m_temp, so m_temp must stay declared before it in the class.
OnlineService::OnlineService(bool verifiedBoard) : m_dir(m_temp.file("dev")), m_verifiedBoard(verifiedBoard) {
  const servicetest::Finished made = servicetest::CloudProcess::run({"--init-dev", m_dir}, {});
  if (made.exitCode != 0) throw std::runtime_error("--init-dev failed: " + made.err);
  start();
}

OnlineService::~OnlineService() = default;

// Port 0 lets the system pick a free port, so a restart can land on another one: the base URL and
// the client settings are renewed on each start. The counter gives each start its own error file,
// cloud-1.err and then cloud-2.err.
void OnlineService::start() {
  m_service = std::make_unique<servicetest::CloudProcess>(
      m_dir + "/cloud.toml", servicetest::Environment{{"ORBIT_HOP_CLOUD_port", "0"},
                                     // The flows seed scores straight; the verified board is tested in the service's tests.
                                     {"ORBIT_HOP_CLOUD_leaderboard", m_verifiedBoard ? "verified" : "claimed"}},
      m_temp.file("cloud-" + std::to_string(++m_started) + ".err"));
  m_baseUrl = m_service->baseUrl();
  useClientSettings();
}

// m_baseUrl keeps the address of the stopped service until the next start().
void OnlineService::stop() { m_service.reset(); }

// The address is copied in here, so a Launch built before a restart still carries the old one.
Launch OnlineService::launch(const std::string& prefs, const std::string& deviceId,
                             std::optional<std::string> urlMcm) const {
  Launch l;
  l.config = m_dir + "/game.toml";
  l.prefs = prefs;
  l.deviceId = deviceId;
  // No house ad fills: one would cover the screen for its length and hold the autoplayer up.
  l.env = {{"ORBIT_HOP_UrlMcm", urlMcm.value_or(m_baseUrl)}, {"ORBIT_HOP_ads_fill_rate", "0"}};
  // Each launch of a case its own course, the same on every run of the case, so that what a flow
  // meets can be met again.
  l.extraArgs = {"--seed", std::to_string(++m_launches)};
  return l;
}

// Drops the UrlMcm line from the setup's text and appends the current one. The file on disk stays
// as it was; launched games get the address through their environment instead. The result replaces
// the current Config of the whole test process, so the service started last is the one its client
// reaches.
void OnlineService::useClientSettings() {
  // The game's side of the setup, pointed at the port the service took.
  std::istringstream in(readFile(m_dir + "/game.toml"));
  std::string toml, line;
  while (std::getline(in, line))
    if (line.rfind("UrlMcm", 0) != 0) toml += line + "\n";
  toml += "UrlMcm = \"" + m_baseUrl + "\"\n";
  platform::Config::setCurrent(platform::Config::fromText(toml, "ORBIT_HOP_TEST_UNUSED_"));
}

std::string OnlineService::exchange(std::unique_ptr<platform::HttpRequest> request) {
  PumpUntilDone(*request);
  if (request->error()) throw std::runtime_error("service request failed: " + *request->error() + " " + request->text());
  return request->text();
}

// The store is read only after the game has stopped. The device id doubles as the user name for
// later logins.
std::string OnlineService::launchToMakeAccount(const std::string& prefs, const std::string& deviceId) {
  GameProcess game(launch(prefs, deviceId), file(""), deviceId + "-register");
  EXPECT_TRUE(game.waitFor(accountJobsDone)) << game.log();
  EXPECT_EQ(game.stop(), 0);
  const std::string id = platform::Prefs(prefs).getString("USERID");
  if (!id.empty()) adopt(id, deviceId);
  return id;
}

std::string OnlineService::registerAccount(const std::string& username, const std::string& email) {
  ReqRegisterUser body;
  body.username = username;
  body.password = AccountSettings::accountPassword();
  body.email = email;
  const auto rsp = ReadCreateUserRsp(exchange(ApiCloudMcm::CreateNewInstance("user", ToJson(body))));
  if (!rsp || !rsp->id) throw std::runtime_error("registration gave no id");
  m_usernames[*rsp->id] = username;
  return *rsp->id;
}

// In a login reply, id holds the session token, while userId names the record.
std::string OnlineService::ownerToken(const std::string& id) {
  const auto name = m_usernames.find(id);
  if (name == m_usernames.end()) throw std::runtime_error("no account " + id + " was registered here");
  const auto rsp = ReadCreateUserRsp(exchange(ApiCloudMcm::LoginUser(name->second, AccountSettings::accountPassword())));
  if (!rsp || !rsp->id) throw std::runtime_error("the login of " + name->second + " gave no token");
  return *rsp->id;
}

// The score goes as text, so a case can store a form such as "007" unchanged.
void OnlineService::setScore(const std::string& id, const std::string& score) {
  Score body;
  body.score = score;
  body._method = "PUT";
  exchange(ApiCloudMcm::UpdateAttributeOfAinstanceByID("user", ToJson(body), id, ownerToken(id)));
}

void OnlineService::setDiamond(const std::string& id, int diamond) {
  exchange(ApiCloudMcm::UpdateAttributeOfAinstanceByID("user", HTTPTaskQueue::UploadDiamondTask::Body(diamond), id,
                                                      ownerToken(id)));
}

CreateUserRsp OnlineService::read(const std::string& id) {
  const auto rsp = ReadCreateUserRsp(exchange(ApiCloudMcm::FindInstanceByID("user", id)));
  if (!rsp) throw std::runtime_error("no record " + id);
  return *rsp;
}

std::string OnlineService::loginId(const std::string& username) {
  const auto rsp = ReadCreateUserRsp(exchange(ApiCloudMcm::LoginUser(username, AccountSettings::accountPassword())));
  return rsp && rsp->userId ? *rsp->userId : std::string();
}

// A reply that does not parse as a list counts as an empty board, while a failed request throws.
std::vector<CreateUserRsp> OnlineService::leaderboard() {
  const auto list = ReadCreateUserRspList(exchange(ApiCloudMcm::OrderKeyFromClass("user", "score", 12, "DESC")));
  return list.value_or(std::vector<CreateUserRsp>{});
}

}  // namespace onlinetest
