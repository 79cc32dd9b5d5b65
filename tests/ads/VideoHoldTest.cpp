// A full-screen video holds the game still; a panel ignores the tail of the tap that opened it.
// Both through the real game binary, headless, read back from its events.
#include <gtest/gtest.h>

#include <string>

#include "GameRun.h"
#include "RecordingServer.h"

using testsupport::GameEvent;
using testsupport::GameRun;
using testsupport::GameRunResult;

namespace {

std::string config(double fillRate, double videoSeconds) {
  return "UrlMcm = \"" + refusedMcmUrl() + "\"\n"
         "[ads]\nfill_delay_ms = 500\nskip_after_seconds = 1\nvideo_seconds = " + std::to_string(videoSeconds) +
         "\nfill_rate = " + std::to_string(fillRate) + "\n";
}

// The first landing, loss or tap after the tick: what the run did next.
std::optional<GameEvent> nextInRun(const GameRunResult& r, std::uint64_t after) {
  return r.firstOf({"landing", "loss", "tap"}, after);
}

}  // namespace

TEST(VideoHold, NothingHappensToTheRunWhileTheLaunchVideoPlays) {
  // The ball is sent flying just before the launch video starts (about half a second in).
  const std::string script = "2 press start\n28 tap\n";
  GameRun plain, covered;
  const GameRunResult without = plain.run(config(0.0, 3), script, 900);
  const GameRunResult with = covered.run(config(1.0, 3), script, 900);
  ASSERT_EQ(without.exitCode, 0) << without.log;
  ASSERT_EQ(with.exitCode, 0) << with.log;

  const auto play = with.first("ad", 0, "what", "play");
  ASSERT_TRUE(play.has_value()) << with.eventsText();
  ASSERT_GT(play->tick, 28u) << "the video must start after the tap\n" << with.eventsText();
  const auto finished = with.first("ad", play->tick, "what", "finished");
  ASSERT_TRUE(finished.has_value()) << with.eventsText();
  const std::uint64_t held = finished->tick - play->tick;
  EXPECT_EQ(held, 180u);

  // Under the video nothing of the run happens at all.
  const auto during = nextInRun(with, play->tick);
  ASSERT_TRUE(during.has_value()) << with.eventsText();
  EXPECT_GT(during->tick, finished->tick) << "the run went on under the video\n" << with.eventsText();

  // Afterwards the run goes on exactly where it stood: the same next step, as many ticks later as
  // the video lasted.
  const auto alone = nextInRun(without, play->tick);
  ASSERT_TRUE(alone.has_value()) << without.eventsText();
  EXPECT_EQ(during->event, alone->event);
  EXPECT_EQ(during->tick, alone->tick + held);
  EXPECT_EQ(during->get("score"), alone->get("score"));
  EXPECT_EQ(during->get("y"), alone->get("y"));
}

TEST(VideoHold, ThePressRightAfterTheOneThatOpenedAnOfferIsIgnored) {
  // Lose the run, then a quick double tap on Continue: its second half would land on the offer,
  // and so would a press a moment later; the offer answers half a second after it opened.
  GameRun game;
  const GameRunResult r = game.run(
      config(1.0, 1), "200 press start\n230 tap\n300 press continue\n305 press ad-no\n330 press ad-no\n331 press ad-no\n", 400);
  ASSERT_EQ(r.exitCode, 0) << r.log;
  const auto offer = r.first("menu", 0, "name", "ADContinuePanel");
  ASSERT_TRUE(offer.has_value()) << r.eventsText();
  EXPECT_EQ(offer->tick, 300u);
  const auto closed = r.first("menu", offer->tick, "name", "ADContinuePanel");
  ASSERT_TRUE(closed.has_value()) << r.eventsText();
  EXPECT_EQ(closed->get("shown"), "false");
  EXPECT_EQ(closed->tick, 331u) << "a press within half a second answered the offer\n" << r.eventsText();
  EXPECT_NE(r.log.find("press of 'ad-no' ignored: it came right after the panel opened"), std::string::npos) << r.log;
}
