/*
 * Runs queued jobs against a local recording server and leaves logs, events and preferences for
 * the test to read. The settings must point at the server before the game is built, because the
 * game starts a registration by itself. After that, a run sets the reply first, then queues the
 * job and ticks the engine on the test's thread until the default queue stops.
 */
#include "JobFixture.h"

#include <chrono>
#include <sstream>
#include <thread>

#include "CloudTestSupport.h"
#include "platform/Events.h"
#include "platform/core/Log.h"
#include "tasks/TaskQueue.h"
#include "tasks/TaskQueueTable.h"

namespace onlinetest {

// The plausible body goes out with status 200, so in that case only the X-Error-Code header marks
// the reply as failed.
std::vector<Reply> failedReplies(const std::string& plausible) {
  const std::string errorObject = R"({"error":{"name":"Error","status":401,"message":"denied","statusCode":401}})";
  return {
      {"error object with 401", 401, errorObject},
      {"error object with 200", 200, errorObject},
      {"X-Error-Code 7 over a plausible body", 200, plausible, "7"},
      {"empty body", 200, ""},
      {"not JSON", 200, "<html>oops</html>"},
      {"JSON but not an object", 200, "42"},
      {"a 500 with no body", 500, ""},
      {"never answers", 200, "", "", true},
  };
}

void JobFixture::SetUp() {
  server = std::make_unique<RecordingServer>(cert);
  UseCloudSettings(server->baseUrl(), cert.certFile());
  startGame();
  // The start-up registration meets an empty reply: nothing follows it, and the queue is free.
  answer({"start-up", 200, ""});
  engine->tick();
  tickUntilIdle();
}

void JobFixture::TearDown() {
  GameFixture::TearDown();
  // The base class aborts the queues first, so a request still open keeps its server until then.
  server.reset();
}

void JobFixture::answer(const Reply& reply) {
  // A short time limit only where the server never answers, so that the silent case ends soon and a
  // slow answer on a loaded machine is never taken for none.
  UseCloudSettings(server->baseUrl(), cert.certFile(), reply.silent ? 700 : 30000);
  // reply is captured by value because the handler runs for requests that arrive after answer()
  // has returned.
  server->setResponder([this, reply](const httplib::Request&, httplib::Response& res) {
    if (reply.silent) {
      server->holdUntilStopped();
      return;
    }
    res.status = reply.status;
    if (!reply.errorCode.empty()) res.set_header("X-Error-Code", reply.errorCode);
    res.set_content(reply.body, "application/json");
  });
}

void JobFixture::tickUntil(const std::function<bool()>& done, std::chrono::seconds guard, const char* what) {
  const auto deadline = std::chrono::steady_clock::now() + guard;
  while (!done() && std::chrono::steady_clock::now() < deadline) {
    engine->tick();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // A condition met just as the deadline passes still counts. ASSERT leaves only this function, so
  // the calling test goes on after a failure.
  ASSERT_TRUE(done()) << what;
}

void JobFixture::tickUntilIdle() {
  tickUntil([] { return !HTTPTaskQueue::TaskQueue::Default().IsRunning(); }, std::chrono::seconds(60),
            "the job never finished");
  engine->tick();  // objects destroyed by the reply handling are released
}

void JobFixture::run(std::unique_ptr<HTTPTaskQueue::Task> job, const Reply& reply) {
  answer(reply);
  logs.clear();
  platform::Events::keepInMemory(true);
  HTTPTaskQueue::TaskQueue::Default().AddTask(std::move(job));
  tickUntilIdle();
}

void JobFixture::store(const std::vector<std::pair<std::string, std::string>>& strings,
                       const std::vector<std::pair<std::string, int>>& ints) {
  for (const auto& [k, v] : strings) prefs->setString(k, v);
  for (const auto& [k, v] : ints) prefs->setInt(k, v);
  ASSERT_TRUE(prefs->flush());
}

// Opens the file afresh once the writer is done, so the result shows what was written and not what
// prefs holds in memory.
platform::Prefs JobFixture::onDisk() const {
  EXPECT_TRUE(prefs->waitForWrites(std::chrono::seconds(30))) << "the store's writer did not finish";
  return platform::Prefs(prefsPath);
}

std::vector<std::string> JobFixture::eventsNamed(const std::string& event) const {
  std::vector<std::string> out;
  std::istringstream in(platform::Events::memory());
  std::string line;
  // Matched as plain text, so it relies on events being written without a space after the colon.
  const std::string tag = "\"event\":\"" + event + "\"";
  while (std::getline(in, line))
    if (line.find(tag) != std::string::npos) out.push_back(line);
  return out;
}

bool JobFixture::logged(const std::string& line) const {
  for (const std::string& l : logs)
    if (l == line) return true;
  return false;
}

}  // namespace onlinetest
