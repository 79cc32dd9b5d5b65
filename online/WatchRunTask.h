#pragma once
// Fetches the run record of a leaderboard row's verified best (GET user/ID/run, signed like every
// request) and hands it to the ReplayHost. A read for watching only: nothing of the player's own is
// sent or stored. A reply that comes once the panel has closed or a run has started is dropped. What
// goes wrong (no answer, no stored run, a record this game cannot replay) is said in the leaderboard
// panel.
#include <string>

#include "online/JobExchange.h"
#include "tasks/Task.h"

namespace HTTPTaskQueue {

class WatchRunTask : public Task {
 public:
  WatchRunTask(std::string userId, std::string name) : m_userId(std::move(userId)), m_name(std::move(name)) {
    ++s_waiting;
  }
  ~WatchRunTask() override;
  // Whether a fetch is queued or on its way: another press of Watch waits for it.
  static bool Waiting() { return s_waiting > 0; }

 protected:
  void PerformTask() override;

 private:
  void OnReply(const std::string& ret);
  // Whether the reply still has the panel it was asked from: open, with no run in play.
  static bool StillAsked();

  std::string m_userId;
  std::string m_name;
  JobExchange m_exchange{"WatchRunTask"};
  bool m_done = false;
  static inline int s_waiting = 0;
};

}  // namespace HTTPTaskQueue
