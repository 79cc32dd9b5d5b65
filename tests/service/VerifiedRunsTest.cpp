// Scores that are earned: a run record made by the real game is replayed by the real service (its
// verifier program, in a child process) and the height it reaches is the score the leaderboard shows;
// a plain update's score stays off it, and hostile records are refused while the service serves on.
#include <gtest/gtest.h>

#include <sstream>

#include "CloudFixture.h"
#include "RecordedPlay.h"

namespace servicetest {
namespace {

using testsupport::RecordedPlay;

class VerifiedRunsTest : public CloudFixture {
 protected:
  bool verifiedBoard() const override { return true; }
  // A session of the built-in player, headless and offline, with its record and best landing.
  RecordedPlay play(int frames) {
    return testsupport::playRecorded(m_temp, {.name = "play", .autoplay = true, .frames = frames, .seed = 3});
  }

  Reply upload(CloudClient& c, const std::string& id, const std::string& score, const std::string& run,
               bool asTheOwner = true) {
    const nlohmann::json body = {{"score", score}, {"run", run}};
    return c.post("/user/" + id + "/run", body.dump(), asTheOwner ? asOwner(c, id) : std::vector<std::string>{});
  }

  // A member of the user's row on the leaderboard: "(none)" when the row lacks it, "(not listed)"
  // when there is no row.
  static std::string rowOf(CloudClient& c, const std::string& id, const char* member) {
    for (const auto& row : c.get("/user" + CloudClient::filter(R"({"order":"score DESC","limit":12})")).json())
      if (row.value("id", "") == id) return row.value(member, "(none)");
    return "(not listed)";
  }
};

TEST_F(VerifiedRunsTest, TheReplayedHeightIsTheScoreAndAClaimStaysOffTheBoard) {
  const RecordedPlay run = play(2500);
  ASSERT_GT(run.bestLanding, 0) << run.record;
  CloudClient c = client();
  const std::string id = registerUser(c, "climber");
  const std::string height = std::to_string(run.bestLanding);

  expectError(upload(c, id, height, run.record, false), 401);  // the owner's alone
  // A plain update with the owner's token but no run: its score is a claim, never shown.
  ASSERT_EQ(setScore(c, id, "5000000").status, 200);
  EXPECT_EQ(rowOf(c, id, "score"), "(none)");

  const Reply verified = upload(c, id, height, run.record);
  ASSERT_EQ(verified.status, 200) << verified.body;
  EXPECT_EQ(verified.json()["verified"], height);
  EXPECT_EQ(c.get("/user/" + id).json()["score"], height);
  EXPECT_EQ(rowOf(c, id, "score"), height);
  ASSERT_EQ(setScore(c, id, "5000000").status, 200);
  EXPECT_EQ(c.get("/user/" + id).json()["score"], height);
  const std::string metrics = c.send("GET", m_service->metricsUrl(), "", {}, {}).body;
  EXPECT_NE(metrics.find("orbit_hop_cloud_runs_verified_total 1"), std::string::npos) << metrics;
}

TEST_F(VerifiedRunsTest, HostileRecordsAreRefusedAndChangeNothing) {
  const RecordedPlay run = play(2500);
  ASSERT_GT(run.bestLanding, 0) << run.record;
  CloudClient c = client();
  const std::string id = registerUser(c, "target");
  const std::string height = std::to_string(run.bestLanding);
  const std::string header = run.record.substr(0, run.record.find(':', 5 + 17) + 1);  // "OHR1:seed:last:"
  std::string changedSeed = run.record;
  changedSeed[5] = changedSeed[5] == '0' ? '1' : '0';
  // The reply says why: the verifier's own reason for a record it refuses, the height reached for one
  // that falls short (a truncated record may be either, depending on where it was cut).
  struct Case {
    std::string what, score, record;
    long status;
    std::string says;
  };
  const std::vector<Case> cases = {
      {"truncated", height, run.record.substr(0, run.record.size() / 2), 422, "the run "},
      {"garbage", height, "\x7f\x01 not a record at all", 422, "the run was refused: not a run record of this version"},
      {"oversized body", height, std::string(70 * 1024, 't'), 413, ""},
      {"oversized record", height, header + std::string(61 * 1024, '1'), 422, "longer than 61440 bytes"},
      {"out of order", height, header + "t500t400", 422, "the run was refused: the run record's moves are out of order"},
      {"past two hours", "1", "OHR1:0000000000000001:432001:", 422, "the run was refused: the run record goes on past two hours"},
      {"changed seed", height, changedSeed, 422, ", not the claimed " + height},
      {"over-claiming", std::to_string(run.bestLanding + 1), run.record, 422,
       "the run reaches " + height + ", not the claimed " + std::to_string(run.bestLanding + 1)},
      {"no run", height, "", 400, "\"run\""},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const Reply reply = upload(c, id, k.score, k.record);
    expectError(reply, k.status);
    EXPECT_NE(reply.json()["error"]["message"].get<std::string>().find(k.says), std::string::npos) << reply.body;
    EXPECT_FALSE(c.get("/user/" + id).json().contains("score"));
  }
  EXPECT_EQ(c.send("GET", m_service->rootUrl() + "/healthz", "", {}, {}).status, 200);  // serving on
  EXPECT_EQ(upload(c, id, height, run.record).status, 200);
}

// The same on each store: every replayed run is kept with its record, the verified best points at the run
// that reached it, and anyone may fetch that record to watch it.
class StoredRunsTest : public OnEachStore<VerifiedRunsTest> {
 protected:
  Reply watch(CloudClient& c, const std::string& id) { return c.get("/user/" + id + "/run"); }
  // The number after "run " on each line of admin runs, with whether it is marked best.
  static std::vector<std::pair<std::string, bool>> runLines(const std::string& out) {
    std::vector<std::pair<std::string, bool>> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);)
      if (line.rfind("run ", 0) == 0) lines.emplace_back(line.substr(4, line.find(' ', 4) - 4), line.ends_with("  best"));
    return lines;
  }
};

TEST_P(StoredRunsTest, TheVerifiedBestKeepsItsRunForWatchingAndAClaimBesideIt) {
  const RecordedPlay lower = play(1500), higher = play(3000);
  ASSERT_GT(lower.bestLanding, 0);
  ASSERT_GT(higher.bestLanding, lower.bestLanding);
  CloudClient c = client();
  const std::string id = registerUser(c, "watched", "Watched");
  const Reply none = watch(c, id);
  expectError(none, 404);
  expectError(watch(c, "no-such-user"), 404);

  ASSERT_EQ(upload(c, id, std::to_string(lower.bestLanding), lower.record).status, 200);
  Reply best = watch(c, id);
  ASSERT_EQ(best.status, 200) << best.body;
  EXPECT_EQ(best.json()["run"], lower.record);
  EXPECT_EQ(best.json()["height"], std::to_string(lower.bestLanding));
  EXPECT_EQ(best.json()["email"], "Watched");
  const std::string lowerRun = best.json()["runId"];
  EXPECT_EQ(rowOf(c, id, "runId"), lowerRun);

  // A claim above it is kept, for the operator's eyes, and shown nowhere.
  ASSERT_EQ(setScore(c, id, "5000000").status, 200);
  EXPECT_EQ(rowOf(c, id, "score"), std::to_string(lower.bestLanding));
  const Finished shown = admin({"show", id});
  ASSERT_EQ(shown.exitCode, 0) << shown.err;
  EXPECT_EQ(nlohmann::json::parse(shown.out)["score"], "5000000");
  EXPECT_EQ(nlohmann::json::parse(shown.out)["verified"], std::to_string(lower.bestLanding));

  ASSERT_EQ(upload(c, id, std::to_string(higher.bestLanding), higher.record).status, 200);
  ASSERT_EQ(upload(c, id, std::to_string(lower.bestLanding), lower.record).status, 200);  // lower: the best stays
  best = watch(c, id);
  ASSERT_EQ(best.status, 200) << best.body;
  EXPECT_EQ(best.json()["run"], higher.record);
  const std::string higherRun = best.json()["runId"];
  EXPECT_EQ(rowOf(c, id, "score"), std::to_string(higher.bestLanding));
  EXPECT_EQ(rowOf(c, id, "runId"), higherRun);

  const Finished runs = admin({"runs", id});
  ASSERT_EQ(runs.exitCode, 0) << runs.err;
  const auto lines = runLines(runs.out);
  ASSERT_EQ(lines.size(), 3u) << runs.out;  // newest first
  EXPECT_EQ(lines[1], std::make_pair(higherRun, true));
  EXPECT_EQ(lines[2], std::make_pair(lowerRun, false));
  EXPECT_NE(runs.out.find("height " + std::to_string(higher.bestLanding)), std::string::npos) << runs.out;

  const Finished same = admin({"reverify", id});
  ASSERT_EQ(same.exitCode, 0) << same.err;
  EXPECT_EQ(std::count(same.out.begin(), same.out.end(), '\n'), 4) << same.out;
  EXPECT_EQ(same.out.find("changed"), std::string::npos) << same.out;

  // A stored record that no longer replays loses its height; the best falls back to the next run.
  execSql("UPDATE runs SET record = 'OHR1:not a record' WHERE id = " + higherRun);
  const Finished changed = admin({"reverify", id});
  ASSERT_EQ(changed.exitCode, 0) << changed.err;
  EXPECT_NE(changed.out.find("run " + higherRun + "  was " + std::to_string(higher.bestLanding) + "  now refused"),
            std::string::npos) << changed.out;
  best = watch(c, id);
  ASSERT_EQ(best.status, 200) << best.body;
  EXPECT_EQ(best.json()["run"], lower.record);
  EXPECT_EQ(best.json()["height"], std::to_string(lower.bestLanding));
  EXPECT_EQ(admin({"check"}).exitCode, 0);

  EXPECT_EQ(admin({"runs", "no-such-user"}).exitCode, 1);
  ASSERT_EQ(c.post("/user/" + id, R"({"_method":"DELETE"})", asOwner(c, id)).status, 200);
  expectError(watch(c, id), 404);
}

TEST_P(StoredRunsTest, AStoreOfTheVersionBeforeKeepsItsScoresAsClaims) {
  CloudClient c = client();
  const std::string id = registerUser(c, "older");
  ASSERT_EQ(setScore(c, id, "42").status, 200);
  m_service.reset();
  // The tables as the version before made them, the score a plain update wrote in them.
  for (const char* sql : {"DROP INDEX users_by_verified", "ALTER TABLE users DROP COLUMN verified",
                          "ALTER TABLE users DROP COLUMN best_run", "DROP TABLE runs"})
    execSql(sql);
  execSql(onPostgres() ? "UPDATE schema_version SET version = 3" : "PRAGMA user_version = 3");
  startService();
  c = client();
  const Finished shown = admin({"show", id});
  ASSERT_EQ(shown.exitCode, 0) << shown.err;
  EXPECT_EQ(nlohmann::json::parse(shown.out)["score"], "42");
  EXPECT_FALSE(nlohmann::json::parse(shown.out).contains("verified"));
  EXPECT_EQ(rowOf(c, id, "score"), "(none)");
  const RecordedPlay run = play(1500);
  ASSERT_EQ(upload(c, id, std::to_string(run.bestLanding), run.record).status, 200);
  EXPECT_EQ(rowOf(c, id, "score"), std::to_string(run.bestLanding));
  EXPECT_EQ(watch(c, id).json()["run"], run.record);
  EXPECT_EQ(admin({"check"}).exitCode, 0);
}

ORBIT_ON_EACH_STORE(StoredRunsTest);

}  // namespace
}  // namespace servicetest
