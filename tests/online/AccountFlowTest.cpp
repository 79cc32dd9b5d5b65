// The account at launch, with the real game binary against the real service.
#include <gtest/gtest.h>

#include "GameProcess.h"
#include "OnlineService.h"
#include "platform/storage/Prefs.h"

namespace onlinetest {
namespace {

// Keeps the order of the events and any repeats, so comparing the result with a list checks the
// sequence of jobs and how often each was requested.
std::vector<std::string> jobsRequested(const Events& events) {
  std::vector<std::string> jobs;
  for (const Json& e : withEvent(events, "request")) jobs.push_back(e["job"]);
  return jobs;
}

// Runs one launch until the record read has been handled, then quits it as a user would.
Events launchUntilRecordRead(OnlineService& service, const std::string& prefs, const std::string& device,
                             const std::string& name) {
  GameProcess game(service.launch(prefs, device), service.file(""), name);
  // EXPECT rather than ASSERT, which cannot be used in a function that returns a value: after a
  // timeout the game is still stopped and its events returned, with the log in the failure
  // message.
  EXPECT_TRUE(game.waitFor(accountJobsDone)) << game.log();
  EXPECT_EQ(game.stop(), 0) << game.log();
  return game.events();
}

}  // namespace

TEST(AccountFlow, FirstLaunchRegistersOnceLaterLaunchesLogInAndEachDeviceIsItsOwnAccount) {
  OnlineService service;
  const std::string prefsA = service.file("a.prefs");

  const Events first = launchUntilRecordRead(service, prefsA, "device-A", "first");
  EXPECT_EQ(jobsRequested(first), (std::vector<std::string>{"RegisterTask", "LoginTask", "GetUserTask"}));
  for (const Json& reply : withEvent(first, "reply")) EXPECT_TRUE(reply["ok"]) << reply.dump();

  // Opened once the game has exited, so these values are what the launch left on disk.
  const platform::Prefs afterFirst(prefsA);
  const std::string idA = afterFirst.getString("USERID");
  ASSERT_FALSE(idA.empty());
  const CreateUserRsp record = service.read(idA);
  EXPECT_EQ(service.loginId("device-A"), idA) << "the account is named by the device id";
  // Stops the test here if there is no email, because the lines below dereference the optional.
  ASSERT_TRUE(record.email.has_value());
  EXPECT_FALSE(record.email->empty());
  EXPECT_EQ(afterFirst.getString("NAME"), *record.email) << "the drawn name comes back through the record read";
  EXPECT_TRUE(afterFirst.has("HIGHSCORE") && afterFirst.has("DIAMOND"));
  // The record read shows the count the record carries.
  const auto shown = withEvent(first, "diamonds");
  // back() on an empty list is undefined, hence the ASSERT; the last event is the one that counts,
  // as earlier ones may show another number.
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.back()["count"], 0);

  // Same store and same device as before: the USERID kept there is there at launch, and
  // RegisterTask must drop out of the sequence.
  const Events second = launchUntilRecordRead(service, prefsA, "device-A", "second");
  EXPECT_EQ(jobsRequested(second), (std::vector<std::string>{"LoginTask", "GetUserTask"}));
  const platform::Prefs afterSecond(prefsA);
  EXPECT_EQ(afterSecond.getString("USERID"), idA);
  EXPECT_EQ(afterSecond.getString("NAME"), *record.email);

  // A store of its own with a new device id, against the same service, makes this a first launch
  // again.
  const std::string prefsB = service.file("b.prefs");
  const Events other = launchUntilRecordRead(service, prefsB, "device-B", "other");
  EXPECT_EQ(jobsRequested(other), (std::vector<std::string>{"RegisterTask", "LoginTask", "GetUserTask"}));
  const std::string idB = platform::Prefs(prefsB).getString("USERID");
  ASSERT_FALSE(idB.empty());
  EXPECT_NE(idB, idA);
  EXPECT_EQ(service.loginId("device-B"), idB);
  // Three launches but two entries: device-A's second launch added none.
  EXPECT_EQ(service.leaderboard().size(), 2u) << "two installs, two accounts, no more";
}

}  // namespace onlinetest
