// The HUD's "offline" mark follows whether the service answers: shown from a request that got no
// reply (or a gateway's word that the service behind it did not answer) until the next reply of
// the service, whatever that reply says.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "JobFixture.h"
#include "online/UploadHighScoreTask.h"

namespace onlinetest {
namespace {

class OfflineMark : public JobFixture {
 protected:
  bool markShown() const {
    for (const auto& o : engine->scene().objects())
      if (!o->destroyed() && o->name() == "offline") return o->activeInHierarchy();
    ADD_FAILURE() << "the HUD has no offline mark";
    return false;
  }
};

TEST_F(OfflineMark, ShownFromARequestWithoutAReplyUntilTheServiceAnswersAgain) {
  engine->tick();
  EXPECT_FALSE(markShown()) << "before any request";
  const std::string updated = R"({"id":"u9","email":"x","score":"137"})";
  struct Step {
    Reply reply;
    bool shown;
  };
  const std::vector<Step> steps = {
      {{"never answers", 0, "", "", true}, true},
      {{"updated", 200, updated}, false},
      {{"gateway: service down", 503, "<html>503</html>"}, true},
      {{"a refusal of the service's own", 401, R"({"error":{"status":401}})", "1"}, false},
      {{"bad gateway", 502, ""}, true},
      {{"not found", 404, ""}, false},
  };
  store({{"USERID", "u9"}}, {{"HIGHSCORE", 140}});
  for (const Step& step : steps) {
    SCOPED_TRACE(step.reply.name);
    run(std::make_unique<HTTPTaskQueue::UploadHighScoreTask>(137), step.reply);
    engine->tick();
    EXPECT_EQ(markShown(), step.shown);
  }
}

}  // namespace
}  // namespace onlinetest
