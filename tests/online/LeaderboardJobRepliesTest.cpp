// The leaderboard job and its panel against every kind of reply: the rows in rank order, one per
// record, the player's own row in the highlight colour, and a panel that opens in any case.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "JobFixture.h"
#include "game/GameManager.h"
#include "game/UIManager.h"
#include "online/GetTopTenTask.h"
#include "online/RankPanel.h"
#include "platform/Ui.h"

namespace onlinetest {
namespace {

using Rows = std::vector<std::pair<std::string, std::string>>;

struct ShownRow {
  std::string no, name, result;
  bool highlighted;
  // Compares all four fields, which lets a whole board be checked with one EXPECT_EQ on two
  // vectors.
  bool operator==(const ShownRow&) const = default;
};

// GoogleTest prints values through this operator when a comparison fails; the star marks a lit
// row.
std::ostream& operator<<(std::ostream& os, const ShownRow& r) {
  return os << r.no << " " << r.name << " " << r.result << (r.highlighted ? " *" : "");
}

class LeaderboardJobReplies : public JobFixture {
 protected:
  // Gives null both when the child is absent and when it has no Text component.
  const platform::Text* text(platform::GameObject* o, const char* child) {
    platform::GameObject* found = o->find(child);
    return found ? found->getComponent<platform::Text>() : nullptr;
  }

  // What the open panel shows, row by row, read off the row objects themselves.
  std::vector<ShownRow> shownRows() {
    std::vector<ShownRow> rows;
    platform::GameObject* panel = UIManager::Instance->openRankPanel();
    // No panel and a panel without rows both come back as an empty list, so tests that expect no
    // rows check the panel itself separately.
    if (!panel) return rows;
    // The highlight colour is read from the player's own line on the panel, so the check holds
    // whatever colour that is.
    const platform::Color highlight = text(panel, "myName")->color;
    for (platform::GameObject* row : panel->find("content/grid")->children()) {
      // Destroyed objects can stay among the children until a later tick releases them, and would
      // be counted as rows.
      if (row->destroyed()) continue;
      const platform::Text* no = text(row, "no");
      const platform::Text* name = text(row, "name");
      const platform::Text* result = text(row, "result");
      const bool lit = no->color == highlight && name->color == highlight && result->color == highlight;
      // A row with one or two fields in the highlight colour is neither lit nor plain, and fails
      // here.
      EXPECT_TRUE(lit || (no->color != highlight && name->color != highlight && result->color != highlight))
          << "a row is lit as a whole or not at all";
      rows.push_back({no->text, name->text, result->text, lit});
    }
    return rows;
  }

  // Panels that stand in the scene now.
  int openPanels() {
    int n = 0;
    // Searches the scene instead of asking UIManager, which hands back one panel at most; a second
    // one left standing would otherwise go unnoticed.
    for (const auto& o : engine->scene().objects())
      if (!o->destroyed() && o->getComponent<RankPanel>()) ++n;
    return n;
  }

  void closePanel() {
    if (platform::GameObject* panel = UIManager::Instance->openRankPanel()) panel->getComponent<RankPanel>()->Close();
    // The tick lets the closed panel be released before the next case opens its own.
    engine->tick();
  }
};

// Joins the text without escaping, so the arguments must not hold quotes or backslashes. The score
// is written as a JSON string.
std::string record(const std::string& id, const std::string& email, const std::string& score) {
  return R"({"id":")" + id + R"(","email":")" + email + R"(","score":")" + score + R"(","createdAt":"2026"})";
}

}  // namespace

// Each case sets the stored values, runs the job and compares the same board in three places: the
// row objects, rankDic and the rank-row events.
TEST_F(LeaderboardJobReplies, RowsFollowTheNumericScoreWithEveryRecordKeptAndTheOwnRowLit) {
  struct Case {
    Reply reply;
    std::vector<ShownRow> rows;
  };
  std::string twelve = "[";
  std::vector<ShownRow> twelveRows;
  for (int i = 0; i < 12; ++i) {
    // Scores fall from 120 to 10 in steps of ten. Index 2 is record "p2" with 100, so it is
    // expected third, as "100m" and lit.
    twelve += (i ? "," : "") + record("p" + std::to_string(i), "玩家" + std::to_string(i), std::to_string(120 - i * 10));
    twelveRows.push_back({std::to_string(i + 1), "玩家" + std::to_string(i), std::to_string(120 - i * 10) + "m", i == 2});
  }
  twelve += "]";
  // Ordering by text would put "9" ahead of "10"; the first case expects the reverse.
  const std::vector<Case> cases = {
      // Listed "9", "10", "" by the service: ordered again by number, "" counts as 0.
      {{"three records", 200, "[" + record("a", "甲", "9") + "," + record("me", "我", "10") + "," + record("c", "丙", "") + "]"},
       {{"1", "我", "10m", true}, {"2", "甲", "9m", false}, {"3", "丙", "0m", false}}},
      {{"leading zeros and a missing score", 200, "[" + record("a", "甲", "007") + R"(,{"id":"b","email":"乙"}])"},
       {{"1", "甲", "7m", false}, {"2", "乙", "0m", false}}},
      // Two players may share a name: both rows stay.
      {{"equal names", 200, "[" + record("a", "张伟", "5") + "," + record("b", "张伟", "6") + "," + record("me", "我", "1") + "]"},
       {{"1", "张伟", "6m", false}, {"2", "张伟", "5m", false}, {"3", "我", "1m", true}}},
      {{"twelve records, the player third", 200, twelve}, twelveRows},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply.name);
    // In the twelve-row case the player's record is "p2".
    store({{"USERID", c.reply.name.rfind("twelve", 0) == 0 ? "p2" : "me"}, {"NAME", "我"}}, {{"HIGHSCORE", 42}});
    run(std::make_unique<HTTPTaskQueue::GetTopTenTask>(), c.reply);
    EXPECT_EQ(shownRows(), c.rows);
    // An ASSERT, since the loop below indexes rankDic by the expected row count.
    ASSERT_EQ(GameManager::Instance->rankDic.size(), c.rows.size());
    for (std::size_t i = 0; i < c.rows.size(); ++i) {
      EXPECT_EQ(GameManager::Instance->rankDic[i].first, c.rows[i].name);
      EXPECT_EQ(GameManager::Instance->rankDic[i].second, c.rows[i].result);
    }
    EXPECT_EQ(eventsNamed("rank-row").size(), c.rows.size());
    platform::GameObject* panel = UIManager::Instance->openRankPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(text(panel, "myName")->text, "我");
    // The player's own line shows the stored HIGHSCORE of 42, even where the reply gives that
    // player's record another score such as 10.
    EXPECT_EQ(text(panel, "score")->text, "42m");
    // The filter is JSON placed in the query: braces, quotes and the space are escaped, colons and
    // commas are left as they are.
    EXPECT_EQ(server->requests().back().target, "/mcm/api/user?filter=%7B%22order%22:%22score%20DESC%22,%22limit%22:12%7D");
    if (c.rows.size() == 12) {
      // Twelve rows fit the portrait canvas between the title and the player's own line.
      const float title = panel->find("title")->worldPosition().y;
      const float own = panel->find("myName")->worldPosition().y;
      // Starting from the title makes the first row keep the same distance as the others: each y
      // must be more than 28 below the one before.
      float previous = title;
      for (platform::GameObject* row : panel->find("content/grid")->children()) {
        const float y = row->worldPosition().y;
        EXPECT_LT(y, previous - 28) << "rows stand apart by more than their text";
        EXPECT_GT(y, own + 28);
        previous = y;
      }
      EXPECT_LT(title, platform::Canvas::height / 2);
    }
    closePanel();
  }
}

TEST_F(LeaderboardJobReplies, AFailedOrUnreadableReplyStillOpensThePanelWithTheOwnNameAndScoreOnly) {
  const std::string plausible = "[" + record("me", "我", "10") + "]";
  std::vector<Reply> replies = failedReplies(plausible);
  // In the first of these, "12.5" spoils the whole list: the record with the valid score "3" must
  // not be shown either. The second has a score that is a number where a string is expected.
  replies.insert(replies.begin(), {{"a score that is no number", 200, "[" + record("a", "甲", "12.5") + "," + record("b", "乙", "3") + "]"},
                                   {"a score of the wrong type", 200, R"([{"id":"a","email":"甲","score":12}])"},
                                   {"a list of numbers", 200, "[1,2]"}});
  for (const Reply& reply : replies) {
    SCOPED_TRACE(reply.name);
    store({{"USERID", "me"}, {"NAME", "我"}}, {{"HIGHSCORE", 42}});
    run(std::make_unique<HTTPTaskQueue::GetTopTenTask>(), reply);
    platform::GameObject* panel = UIManager::Instance->openRankPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(shownRows().empty());
    // rankDic has to be empty as well, so that no later opening of the panel can show rows from a
    // failed reply.
    EXPECT_TRUE(GameManager::Instance->rankDic.empty());
    EXPECT_EQ(text(panel, "myName")->text, "我");
    EXPECT_EQ(text(panel, "score")->text, "42m");
    ASSERT_EQ(eventsNamed("reply").size(), 1u);
    EXPECT_NE(eventsNamed("reply")[0].find("\"ok\":false"), std::string::npos);
    closePanel();
    // Checked on every pass, so a panel left over from one reply cannot stand in for the next
    // one's.
    EXPECT_EQ(openPanels(), 0);
  }
}

TEST_F(LeaderboardJobReplies, ASecondReplyReplacesTheOpenPanelAndClosingLeavesNone) {
  store({{"USERID", "me"}, {"NAME", "我"}}, {{"HIGHSCORE", 1}});
  answer({"two records", 200, "[" + record("a", "甲", "9") + "," + record("me", "我", "1") + "]"});
  // Both calls are made before the engine ticks, so two openings are under way when the wait
  // begins, and both meet the same answer.
  GameManager::Instance->OpenRankPanel();
  GameManager::Instance->OpenRankPanel();
  tickUntilIdle();
  EXPECT_EQ(openPanels(), 1);
  // Two rows and not four: the second reply must not add its rows to those of the first.
  EXPECT_EQ(shownRows().size(), 2u);
  closePanel();
  EXPECT_EQ(openPanels(), 0);
  // Besides the scene, UIManager must have let go of the panel, or a later caller would be handed
  // a closed one.
  EXPECT_EQ(UIManager::Instance->openRankPanel(), nullptr);
  EXPECT_TRUE(UIManager::Instance->MainMenu->activeSelf()) << "no run yet: back to the main menu";
}

}  // namespace onlinetest
