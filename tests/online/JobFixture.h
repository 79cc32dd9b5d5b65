#pragma once
// The game of GameFixture with a loopback HTTPS test server in the cloud service's place that
// answers each job as a case asks.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "GameFixture.h"
#include "RecordingServer.h"
#include "TestCertificate.h"
#include "platform/storage/Prefs.h"
#include "tasks/Task.h"

namespace onlinetest {

// One way the service (or what stands in its place) can answer.
struct Reply {
  Reply(std::string n, int s, std::string b, std::string code = "", bool quiet = false)
      : name(std::move(n)), status(s), body(std::move(b)), errorCode(std::move(code)), silent(quiet) {}
  std::string name;
  int status;
  std::string body;
  std::string errorCode;  // an "X-Error-Code" header when not empty
  bool silent;            // never answers: the request runs into its time limit
};

// Replies every job must survive, storing nothing; `plausible` is a body that would be a success
// on its own, to show that an "X-Error-Code" failure wins over it.
std::vector<Reply> failedReplies(const std::string& plausible);

class JobFixture : public testsupport::GameFixture {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Queues the job on the default queue with the server answering `reply`, and ticks until the
  // queue is idle again (the job finished, whatever it was told).
  void run(std::unique_ptr<HTTPTaskQueue::Task> job, const Reply& reply);
  void answer(const Reply& reply);
  // Ticks the game until `done` holds; the guard only turns a hang into a failure, it times nothing.
  void tickUntil(const std::function<bool()>& done, std::chrono::seconds guard = std::chrono::seconds(60),
                 const char* what = "the awaited state never came");
  void tickUntilIdle();

  // The store as it is on disk.
  // The file as the next launch reads it, once the store's writer has written what it was handed.
  platform::Prefs onDisk() const;
  // Sets the keys (and writes them), as a case starts from.
  void store(const std::vector<std::pair<std::string, std::string>>& strings,
             const std::vector<std::pair<std::string, int>>& ints);
  // The events and log lines since the last run.
  std::vector<std::string> eventsNamed(const std::string& event) const;
  bool logged(const std::string& line) const;

  TestCertificate cert;
  std::unique_ptr<RecordingServer> server;
};

}  // namespace onlinetest
