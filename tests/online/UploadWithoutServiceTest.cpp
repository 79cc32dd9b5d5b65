// With no service address configured, an upload has nowhere to go: the jobs report the request
// and its failure as a request that cannot leave does (the "request" event, the failure line, an
// empty reply, a failed "reply"), store nothing, and the queue is free again at once.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "GameFixture.h"
#include "online/UploadDiamondTask.h"
#include "online/UploadHighScoreTask.h"
#include "platform/Engine.h"
#include "platform/Events.h"
#include "platform/core/Config.h"
#include "platform/core/Log.h"
#include "platform/storage/Prefs.h"
#include "tasks/TaskQueue.h"
#include "tasks/TaskQueueTable.h"

namespace {

class UploadWithoutService : public testsupport::GameFixture {
 protected:
  void SetUp() override {
    platform::Config::setCurrent(platform::Config::empty("ORBIT_HOP_TEST_NO_SERVICE_"));
    startGame();
    engine->tick();  // the start-up registration fails at once as well
  }
  void TearDown() override {
    GameFixture::TearDown();
    platform::Config::setCurrent(platform::Config::empty("ORBIT_HOP_"));
  }
};

struct Upload {
  const char* job;
  std::function<std::unique_ptr<HTTPTaskQueue::Task>()> make;
};

TEST_F(UploadWithoutService, TheJobReportsTheFailedRequestStoresNothingAndFreesTheQueue) {
  const std::vector<Upload> uploads = {
      {"UploadHighScoreTask", [] { return std::make_unique<HTTPTaskQueue::UploadHighScoreTask>(137); }},
      {"UploadDiamondTask", [] { return std::make_unique<HTTPTaskQueue::UploadDiamondTask>(3); }},
  };
  for (const Upload& upload : uploads) {
    SCOPED_TRACE(upload.job);
    prefs->setString("USERID", "id 7");  // a blank the address must carry encoded
    prefs->setInt("DIAMOND", 5);
    platform::Events::keepInMemory(true);  // starts the record afresh
    logs.clear();

    HTTPTaskQueue::TaskQueue::Default().AddTask(upload.make());
    EXPECT_FALSE(HTTPTaskQueue::TaskQueue::Default().IsRunning()) << "finished within the call, as a failed request is";

    const std::string& events = platform::Events::memory();
    const std::string request = std::string("\"event\":\"request\",\"job\":\"") + upload.job +
                                "\",\"method\":\"POST\",\"url\":\"/user/id%207\"}";
    const std::string reply = std::string("\"event\":\"reply\",\"job\":\"") + upload.job + "\",\"ok\":false,\"status\":0,\"requests\":1}";
    ASSERT_NE(events.find(request), std::string::npos) << events;
    ASSERT_NE(events.find(reply), std::string::npos) << events;
    EXPECT_LT(events.find(request), events.find(reply));
    EXPECT_EQ(logs, (std::vector<std::string>{"www is error!", "onUserUpdateResponse !!! is:  "}));
    EXPECT_EQ(prefs->getInt("DIAMOND", 0), 5) << "only a reply of the service changes the stored count";
  }
}

TEST_F(UploadWithoutService, JobsQueuedBehindAnUploadRunInOrderInTheSameCall) {
  prefs->setString("USERID", "");
  platform::Events::keepInMemory(true);
  HTTPTaskQueue::TaskQueue& queue = HTTPTaskQueue::TaskQueue::Default();
  queue.AddTask(std::make_unique<HTTPTaskQueue::UploadHighScoreTask>(10));
  queue.AddTask(std::make_unique<HTTPTaskQueue::UploadDiamondTask>(1));
  EXPECT_FALSE(queue.IsRunning());
  const std::string& events = platform::Events::memory();
  const auto high = events.find("\"job\":\"UploadHighScoreTask\",\"method\":\"POST\",\"url\":\"/user/\"");
  const auto diamond = events.find("\"job\":\"UploadDiamondTask\",\"method\":\"POST\",\"url\":\"/user/\"");
  ASSERT_NE(high, std::string::npos) << events;
  ASSERT_NE(diamond, std::string::npos) << events;
  EXPECT_LT(high, diamond);
}

}  // namespace
