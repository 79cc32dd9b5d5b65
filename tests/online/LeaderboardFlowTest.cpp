// The leaderboard between the real game binary and the real service, with fifteen other players.
#include <gtest/gtest.h>

#include <algorithm>

#include "GameProcess.h"
#include "OnlineService.h"
#include "platform/storage/Prefs.h"

namespace onlinetest {

TEST(LeaderboardFlow, TheTopTwelveByNumberAreNumberedInOrderWithTheOwnRowLit) {
  OnlineService service;
  const std::string prefs = service.file("p.prefs");
  const std::string myId = service.launchToMakeAccount(prefs, "me");
  ASSERT_FALSE(myId.empty());
  service.setScore(myId, "150");
  const std::string myName = *service.read(myId).email;

  struct Player {
    std::string name, score;
    int value;
  };
  // Equal names, a score stored as "007", one with an empty score, and four below the cut.
  const std::vector<Player> others = {
      {"张伟", "900", 900}, {"王芳", "800", 800}, {"张伟", "700", 700}, {"李娜", "650", 650},
      {"刘洋", "600", 600}, {"陈静", "400", 400}, {"司徒雪", "300", 300}, {"杨光", "200", 200},
      {"赵敏", "100", 100}, {"刘洋", "50", 50},  {"黄蕾", "007", 7},   {"周雨", "5", 5},
      {"吴凡", "3", 3},     {"郑秋", "1", 1},    {"孙寒", "", 0},
  };
  std::vector<std::pair<int, std::string>> everyone = {{150, myName}};
  for (std::size_t i = 0; i < others.size(); ++i) {
    const std::string id = service.registerAccount("other-" + std::to_string(i), others[i].name);
    if (!others[i].score.empty()) service.setScore(id, others[i].score);
    everyone.emplace_back(others[i].value, others[i].name);
  }
  std::stable_sort(everyone.begin(), everyone.end(), [](const auto& a, const auto& b) { return a.first > b.first; });

  Launch launch = service.launch(prefs, "me");
  launch.script = writeScript(service.file("board.script"), {"2 press leaderboard"});
  GameProcess game(launch, service.file(""), "board");
  // The panel opens once the leaderboard's reply is in, and shows its rows in that same tick: the
  // rows are judged as soon as it opens, not awaited.
  const auto panelShown = [](const Events& e) {
    for (const Json& m : withEvent(e, "menu"))
      if (m.value("name", "") == "RankPanel" && m.value("shown", false)) return true;
    return false;
  };
  ASSERT_TRUE(game.waitFor(panelShown)) << game.log();
  EXPECT_EQ(game.stop(), 0);

  const Events events = game.events();
  EXPECT_TRUE(allReplied(events));
  const auto rows = withEvent(events, "rank-row");
  ASSERT_EQ(rows.size(), 12u);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(rows[i].dump());
    EXPECT_EQ(rows[i]["no"], i + 1);
    EXPECT_EQ(rows[i]["name"], everyone[i].second);
    EXPECT_EQ(rows[i]["result"], std::to_string(everyone[i].first) + "m");
    EXPECT_EQ(rows[i]["highlighted"], everyone[i].first == 150) << "only the player's own row is lit";
  }
  EXPECT_EQ(rows[11]["result"], "7m") << "\"007\" is 7";
  ASSERT_EQ(ofJob(events, "reply", "GetTopTenTask").size(), 1u);
  EXPECT_TRUE(ofJob(events, "reply", "GetTopTenTask")[0]["ok"]);
}

}  // namespace onlinetest
