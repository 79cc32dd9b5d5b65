#pragma once
// Fetches the twelve best user records, orders them again by their numeric score, fills
// GameManager's leaderboard rows (one per record, equal names kept) with the player's own place,
// and opens the leaderboard panel. A reply that cannot be read opens the panel with no rows.
#include <string>
#include <utility>
#include <vector>

#include "online/CreateUserRsp.h"
#include "online/JobExchange.h"
#include "tasks/Task.h"

namespace HTTPTaskQueue {

class GetTopTenTask : public Task {
 public:
  GetTopTenTask() = default;

  // The rows the leaderboard shows.
  static constexpr int kRows = 12;

  using Rows = std::vector<std::pair<std::string, std::string>>;
  // The rows of the twelve best records in rank order, and the 1-based place among them of the
  // record whose id is myId (-1 if none). Throws when any score is not a decimal integer, so a bad
  // reply makes no rows at all.
  // With watchable, the record id of each row that has a stored run to watch ("" for one without).
  static Rows RankRows(std::vector<CreateUserRsp> records, const std::string& myId, int& myIndex,
                       std::vector<std::string>* watchable = nullptr);

 protected:
  void PerformTask() override;

 private:
  void Reset();
  void OnTopTenCallback(const std::string& ret);

  JobExchange m_exchange{"GetTopTenTask"};
};

}  // namespace HTTPTaskQueue
