// The watch job's reply against what the player has done while it was on its way: the replay opens
// over the leaderboard it was asked from, and never over a run the player has started since.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>

#include "JobFixture.h"
#include "app/tools/ReplayTheatre.h"
#include "game/GameManager.h"
#include "game/RunRecord.h"
#include "game/UIManager.h"
#include "online/GetTopTenTask.h"
#include "online/RankPanel.h"
#include "online/WatchRunTask.h"
#include "tasks/TaskQueue.h"

namespace onlinetest {
namespace {

class WatchRunJobReplies : public JobFixture {
 protected:
  void SetUp() override {
    JobFixture::SetUp();
    theatre = std::make_unique<app::ReplayTheatre>(*engine);
    store({{"USERID", "me"}, {"NAME", "me"}}, {{"HIGHSCORE", 1}});
    // The leaderboard open, as Watch is pressed in it.
    run(std::make_unique<HTTPTaskQueue::GetTopTenTask>(), {"no rows", 200, "[]"});
    ASSERT_NE(UIManager::Instance->openRankPanel(), nullptr);
  }
  void TearDown() override {
    theatre.reset();
    JobFixture::TearDown();
  }

  // Asks for a stored run whose reply the server holds back until `meanwhile` has run.
  void watchWhile(const std::function<void()>& meanwhile) {
    RunRecord record;
    record.seed = 5;
    record.lastTick = 120;
    record.steps = {{40, RunRecord::Move::Release}};
    const std::string body = R"({"run":")" + record.encode() + R"(","height":"3","email":"甲"})";
    answer({"a stored run", 200, body});
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    server->setResponder([released, body](const httplib::Request&, httplib::Response& res) {
      released.wait_for(std::chrono::seconds(60));
      res.set_content(body, "application/json");
    });
    logs.clear();
    platform::Events::keepInMemory(true);
    HTTPTaskQueue::TaskQueue::Default().AddTask(std::make_unique<HTTPTaskQueue::WatchRunTask>("u1", "甲"));
    meanwhile();
    release.set_value();
    tickUntilIdle();
    ASSERT_EQ(eventsNamed("reply").size(), 1u) << "the reply came and was read";
  }

  std::unique_ptr<app::ReplayTheatre> theatre;
};

TEST_F(WatchRunJobReplies, AReplyToTheStillOpenLeaderboardStartsTheReplay) {
  watchWhile([] {});
  EXPECT_TRUE(theatre->showing());
  ASSERT_EQ(eventsNamed("replay-started").size(), 1u);
  EXPECT_NE(eventsNamed("replay-started")[0].find("\"name\":\"甲\""), std::string::npos);
}

TEST_F(WatchRunJobReplies, AReplyAfterTheLeaderboardClosedAndARunStartedIsDropped) {
  watchWhile([this] {
    UIManager::Instance->openRankPanel()->getComponent<RankPanel>()->Close();
    engine->tick();
    press("start");
    ASSERT_TRUE(gm().isPlaying);
  });
  EXPECT_FALSE(theatre->showing());
  EXPECT_TRUE(eventsNamed("replay-started").empty());
  EXPECT_TRUE(logged("WatchRunTask: the leaderboard has closed since Watch; the run is not shown"));
  EXPECT_EQ(UIManager::Instance->openRankPanel(), nullptr);
}

TEST_F(WatchRunJobReplies, AReplyAfterTheLeaderboardClosedIsDroppedBeforeAnyRunToo) {
  watchWhile([this] {
    UIManager::Instance->openRankPanel()->getComponent<RankPanel>()->Close();
    engine->tick();
  });
  EXPECT_FALSE(theatre->showing());
  EXPECT_TRUE(eventsNamed("replay-started").empty());
  EXPECT_TRUE(logged("WatchRunTask: the leaderboard has closed since Watch; the run is not shown"));
  EXPECT_TRUE(UIManager::Instance->MainMenu->activeSelf()) << "the menu is left as Close made it";
}

}  // namespace
}  // namespace onlinetest
