// The diamond count lives on the device: every pickup and spend is stored at once, with the
// service away, slow, or answering while the device has moved on.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include <nlohmann/json.hpp>

#include "CloudTestSupport.h"
#include "JobFixture.h"
#include "app/tools/Autoplay.h"
#include "game/GameManager.h"
#include "game/UIManager.h"
#include "online/GetUserTask.h"
#include "platform/Events.h"
#include "platform/Random.h"
#include "playfield/DiamondSpawner.h"
#include "tasks/TaskQueue.h"
#include "tasks/TaskQueueTable.h"

namespace onlinetest {
namespace {

std::string refusingUrl(const RefusingPort& port) { return "https://127.0.0.1:" + std::to_string(port.port()); }

// Stands in for a slow service: the n-th reply waits until the test has let n replies go.
class Gate {
 public:
  // Called on the server's thread with the request's number, from 0.
  void wait(int index) const {
    while (m_allowed.load() <= index) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  void letGo(int replies) { m_allowed = replies; }

 private:
  std::atomic<int> m_allowed = 0;
};

class DiamondsOnDevice : public JobFixture {
 protected:
  void TearDown() override {
    gate.letGo(1 << 20);  // nothing the server holds may outlast the test, also after a failed check
    JobFixture::TearDown();
  }
  // A diamond put on the ball, collected through the ball's own contact.
  void collectDiamond() {
    platform::GameObject& diamond = DiamondSpawner::Instance().Add();
    engine->tick();  // its start-up, parked away from the ball
    diamond.localPosition = GameManager::Instance->player->localPosition;
    engine->tick();
    ASSERT_FALSE(diamond.activeSelf()) << "the diamond was not collected";
  }
  void loseRun() {
    GameManager::Instance->PlayerIsDead();
    engine->tick();
  }
  // Quits as the game does (nothing waits for the jobs still queued) and launches again on the
  // same preference file.
  void relaunch() {
    const std::string path = prefs->path();
    engine.reset();
    HTTPTaskQueue::TaskQueueTable::Instance().Abort();
    prefs.reset();  // the old process's store ends (its writer finishing) before the next launch reads
    prefs = std::make_unique<platform::Prefs>(path);
    platform::Prefs::setCurrent(prefs.get());
    engine = std::make_unique<platform::Engine>();
    scene = app::buildGame(*engine);
    engine->tick();
  }
  std::vector<int> collectedCounts() const {
    std::vector<int> counts;
    for (const std::string& line : eventsNamed("diamond-collected")) counts.push_back(nlohmann::json::parse(line)["count"]);
    return counts;
  }
  std::vector<nlohmann::json> ofJob(const std::string& event, const std::string& job) const {
    std::vector<nlohmann::json> out;
    for (const std::string& line : eventsNamed(event))
      if (nlohmann::json e = nlohmann::json::parse(line); e["job"] == job) out.push_back(e);
    return out;
  }
  bool visible(platform::GameObject* panel) const { return panel && panel->activeSelf(); }

  // What the slow service of a case shares with the server's thread; it lives until the server
  // has stopped.
  Gate gate;
  std::mutex mutex;
  std::vector<std::string> sent;
  int serviceCount = 0;
  std::atomic<int> requests = 0;
};

}  // namespace

TEST_F(DiamondsOnDevice, OfflinePickupsCountUpOneByOneAndAreKeptAfterQuit) {
  const RefusingPort unreachable;
  UseCloudSettings(refusingUrl(unreachable), cert.certFile());
  store({}, {{"DIAMOND", 0}});
  platform::Random::seed(1);
  platform::Events::keepInMemory(true);
  const auto stats = enableAutoplay(*engine);

  constexpr std::size_t kPickups = 3;
  for (int tick = 0; tick < 60000 && collectedCounts().size() < kPickups; ++tick) engine->tick();
  const std::vector<int> counts = collectedCounts();
  ASSERT_GE(counts.size(), kPickups) << "the autoplayer collected too few diamonds";
  for (std::size_t i = 0; i < counts.size(); ++i) EXPECT_EQ(counts[i], static_cast<int>(i) + 1);
  EXPECT_EQ(UIManager::Instance->diamondText->text, std::to_string(counts.size()));
  EXPECT_EQ(onDisk().getInt("DIAMOND", -1), static_cast<int>(counts.size())) << "on disk before any reply";
  // Each upload was tried and failed: the count on the device did not wait for any of them.
  EXPECT_FALSE(ofJob("request", "UploadDiamondTask").empty());
  for (const nlohmann::json& reply : ofJob("reply", "UploadDiamondTask")) EXPECT_FALSE(reply["ok"]);

  relaunch();
  EXPECT_EQ(prefs->getInt("DIAMOND", -1), static_cast<int>(counts.size()));
  EXPECT_EQ(UIManager::Instance->diamondText->text, std::to_string(counts.size()));
}

TEST_F(DiamondsOnDevice, OfflineTheOnlyDiamondPaysForOneContinueAndTheNextOfferIsTheVideo) {
  const RefusingPort unreachable;
  UseCloudSettings(refusingUrl(unreachable), cert.certFile());
  store({}, {{"DIAMOND", 1}});
  press("start");
  loseRun();
  press("continue");
  ASSERT_TRUE(visible(UIManager::Instance->DiamondContinuePanel));
  press("diamond-yes");
  ASSERT_TRUE(GameManager::Instance->isPlaying);
  EXPECT_EQ(UIManager::Instance->diamondText->text, "0");
  EXPECT_EQ(onDisk().getInt("DIAMOND", -1), 0);
  tickUntilIdle();  // the upload of 0 fails
  EXPECT_EQ(prefs->getInt("DIAMOND", -1), 0);

  loseRun();
  press("continue");
  EXPECT_FALSE(visible(UIManager::Instance->DiamondContinuePanel)) << "a second continue on the same diamond";
  EXPECT_TRUE(visible(UIManager::Instance->ADContinuePanel));

  relaunch();
  EXPECT_EQ(prefs->getInt("DIAMOND", -1), 0);
  EXPECT_EQ(UIManager::Instance->diamondText->text, "0");
}

TEST_F(DiamondsOnDevice, TwoPickupsBeforeTheFirstReplyOfASlowServiceEndAtTheRightCountOnBothSides) {
  // Long enough for the held replies: no request may run into its time limit meanwhile.
  UseCloudSettings(server->baseUrl(), cert.certFile(), 30000);
  constexpr int kOwned = 4;
  store({{"USERID", "u9"}}, {{"DIAMOND", kOwned}});
  press("start");  // the first landing, at the bottom, raises no high score: no upload but ours

  // The service keeps the last count it was sent and answers with it, when the gate lets it.
  serviceCount = kOwned;
  server->setResponder([&](const httplib::Request& req, httplib::Response& res) {
    int index = 0;
    {
      const std::lock_guard lock(mutex);
      index = static_cast<int>(sent.size());
      sent.push_back(nlohmann::json::parse(req.body)["diamond"]);
      serviceCount = std::stoi(sent.back());
    }
    gate.wait(index);
    const std::lock_guard lock(mutex);
    res.set_content(nlohmann::json{{"id", "u9"}, {"diamond", std::to_string(serviceCount)}}.dump(), "application/json");
  });
  const auto requestsSeen = [&](std::size_t n) {
    return [this, n] {
      const std::lock_guard lock(mutex);
      return sent.size() >= n;
    };
  };

  collectDiamond();
  EXPECT_EQ(prefs->getInt("DIAMOND"), kOwned + 1);
  tickUntil(requestsSeen(1));
  collectDiamond();
  EXPECT_EQ(prefs->getInt("DIAMOND"), kOwned + 2) << "the second pickup counts from the first, not from a reply";
  EXPECT_EQ(onDisk().getInt("DIAMOND"), kOwned + 2);

  // The first reply says kOwned + 1: older than the device's count, which it must not undo.
  gate.letGo(1);
  tickUntil(requestsSeen(2));
  EXPECT_EQ(prefs->getInt("DIAMOND"), kOwned + 2);
  EXPECT_EQ(onDisk().getInt("DIAMOND"), kOwned + 2);

  gate.letGo(2);
  tickUntilIdle();
  EXPECT_EQ(prefs->getInt("DIAMOND"), kOwned + 2);
  EXPECT_EQ(onDisk().getInt("DIAMOND"), kOwned + 2);
  EXPECT_EQ(UIManager::Instance->diamondText->text, std::to_string(kOwned + 2));
  const std::lock_guard lock(mutex);
  EXPECT_EQ(sent, (std::vector<std::string>{std::to_string(kOwned + 1), std::to_string(kOwned + 2)}));
  EXPECT_EQ(serviceCount, kOwned + 2);
}

TEST_F(DiamondsOnDevice, APickupWhileTheRecordReadIsOnItsWayIsNotUndoneByItAndIsSentAfterIt) {
  UseCloudSettings(server->baseUrl(), cert.certFile(), 30000);
  store({{"USERID", "u9"}, {"NAME", "old"}}, {{"HIGHSCORE", 80}, {"DIAMOND", 2}});
  press("start");
  server->setResponder([&](const httplib::Request& req, httplib::Response& res) {
    gate.wait(requests++);
    if (req.method == "GET")
      res.set_content(R"({"id":"u9","email":"n","score":"50","diamond":"7"})", "application/json");
    else
      res.set_content(R"({"id":"u9","diamond":)" + nlohmann::json::parse(req.body)["diamond"].dump() + "}",
                      "application/json");
  });

  HTTPTaskQueue::TaskQueue::Default().AddTask(std::make_unique<HTTPTaskQueue::GetUserTask>());
  tickUntil([&] { return requests >= 1; });
  collectDiamond();
  EXPECT_EQ(prefs->getInt("DIAMOND"), 3);

  // The record read answers with the service's 7; the rest of the record is taken as before.
  gate.letGo(1);
  tickUntil([&] { return requests >= 2; });
  EXPECT_EQ(prefs->getString("NAME"), "n");
  EXPECT_EQ(prefs->getInt("HIGHSCORE"), 80) << "the device's larger best stays";
  EXPECT_EQ(prefs->getInt("DIAMOND"), 3) << "the read went out before the pickup and must not undo it";
  EXPECT_EQ(onDisk().getInt("DIAMOND"), 3);
  EXPECT_EQ(UIManager::Instance->diamondText->text, "3");
  EXPECT_EQ(server->requests().back().rawBody(), R"({"diamond":"3","_method":"PUT"})") << "the newer count goes out after the read";

  // Then the best that the service lacks.
  gate.letGo(3);
  tickUntilIdle();
  EXPECT_EQ(prefs->getInt("DIAMOND"), 3);
  EXPECT_EQ(UIManager::Instance->diamondText->text, "3");
  EXPECT_EQ(requests, 3);
  EXPECT_EQ(server->requests().back().rawBody(), R"({"score":"80","_method":"PUT"})");
}

}  // namespace onlinetest
