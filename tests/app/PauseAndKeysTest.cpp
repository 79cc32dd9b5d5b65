// Keys and pauses through the real game binary, headless: Space/Enter press a panel's main button
// or tap, Escape its back button or pauses a run, M mutes; losing focus pauses a run in play.
#include <gtest/gtest.h>

#include <string>

#include "GameRun.h"
#include "RecordingServer.h"

using testsupport::GameEvent;
using testsupport::GameRun;
using testsupport::GameRunResult;

namespace {

// No video fills, so nothing but the script holds the game.
std::string noVideos() { return "UrlMcm = \"" + refusedMcmUrl() + "\"\n[ads]\nfill_rate = 0\n"; }

// What the run did next after the tick.
std::optional<GameEvent> nextInRun(const GameRunResult& r, std::uint64_t after) {
  return r.firstOf({"landing", "loss"}, after);
}

}  // namespace

TEST(PauseAndKeys, APauseHoldsTheRunUntilResumeAndTheMainKeyStartsAndTaps) {
  // The main key starts the run from the menu, later taps the ball off its planet.
  const std::string play = "2 key main\n30 key main\n";
  GameRun plain, paused;
  const GameRunResult without = plain.run(noVideos(), play, 400);
  struct Case {
    const char* name;
    std::string pause;
  } const cases[] = {{"focus lost", "45 focus-lost\n105 key main\n"}, {"escape", "45 key back\n105 press resume\n"}};
  ASSERT_EQ(without.exitCode, 0) << without.log;
  ASSERT_EQ(without.first("run-started")->tick, 2u) << without.eventsText();
  ASSERT_TRUE(without.first("tap", 29).has_value()) << without.eventsText();
  const auto alone = nextInRun(without, 45);
  ASSERT_TRUE(alone.has_value()) << without.eventsText();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const GameRunResult r = paused.run(noVideos(), play + c.pause, 400);
    ASSERT_EQ(r.exitCode, 0) << r.log;
    const auto shown = r.first("menu", 0, "name", "PausePanel");
    ASSERT_TRUE(shown.has_value()) << r.eventsText();
    EXPECT_EQ(shown->tick, 45u);
    EXPECT_EQ(shown->get("shown"), "true");
    const auto hidden = r.first("menu", shown->tick, "name", "PausePanel");
    ASSERT_TRUE(hidden.has_value()) << r.eventsText();
    EXPECT_EQ(hidden->tick, 105u);
    EXPECT_EQ(hidden->get("shown"), "false");
    // Paused, the run stands still: the same next step, exactly as many ticks later.
    const auto next = nextInRun(r, 45);
    ASSERT_TRUE(next.has_value()) << r.eventsText();
    EXPECT_GT(next->tick, 105u);
    EXPECT_EQ(next->event, alone->event);
    EXPECT_EQ(next->tick, alone->tick + 60);
    EXPECT_EQ(next->get("y"), alone->get("y"));
  }
}

TEST(PauseAndKeys, BackAnswersNoOnAnOfferAndNothingPausesOutsideARun) {
  GameRun game;
  // Escape in the menu asks for a pause with no run in play: nothing. After the loss, Continue
  // opens the offer and Escape declines it; M mutes.
  const GameRunResult r = game.run(noVideos(), "2 key back\n10 key main\n40 tap\n140 press continue\n171 key back\n180 key mute\n", 250);
  ASSERT_EQ(r.exitCode, 0) << r.log;
  EXPECT_FALSE(r.first("menu", 0, "name", "PausePanel").has_value()) << r.eventsText();
  const auto loss = r.first("loss");
  ASSERT_TRUE(loss.has_value()) << r.eventsText();
  ASSERT_LE(loss->tick + 31, 140u);
  const auto declined = r.first("menu", 141, "name", "ADContinuePanel");
  ASSERT_TRUE(declined.has_value()) << r.eventsText();
  EXPECT_EQ(declined->tick, 171u);
  EXPECT_EQ(declined->get("shown"), "false");
  const auto back = r.first("menu", 170, "name", "RestartMenu");
  ASSERT_TRUE(back.has_value()) << r.eventsText();
  EXPECT_EQ(back->get("shown"), "true");
  EXPECT_NE(r.log.find("sound muted"), std::string::npos) << r.log;
}
