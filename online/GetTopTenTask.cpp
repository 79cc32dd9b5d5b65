/*
 * Builds the leaderboard from one request. Starting the job empties the old rows and sends the
 * query; the callback ranks the reply into local rows, then moves the rows, the watchable ids and
 * the answered flag into GameManager before it opens the panel with the player's place. A failed
 * reply takes the same path with no rows and place -1.
 */
#include "online/GetTopTenTask.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <stdexcept>

#include "cloud/ApiCloudMcm.h"
#include "game/GameManager.h"
#include "game/UIManager.h"
#include "online/DecimalText.h"
#include "platform/core/JsonReader.h"
#include "platform/core/Log.h"
#include "platform/storage/Prefs.h"

namespace HTTPTaskQueue {

namespace {

// Needs record.score to be set, as it is dereferenced unchecked; RankRows fills in missing scores
// before calling.
std::int32_t scoreOf(const CreateUserRsp& record) {
  const auto value = ParseDecimalInt32(*record.score);
  if (!value) throw std::runtime_error("score \"" + *record.score + "\" is not a decimal integer");
  return *value;
}

// Compared as single-precision numbers, highest first; no second key.
const auto kByScore = [](const std::pair<float, const CreateUserRsp*>& left,
                         const std::pair<float, const CreateUserRsp*>& right) { return left.first > right.first; };
}  // namespace

void GetTopTenTask::Reset() {
  if (GameManager::Instance) {
    GameManager::Instance->rankDic.clear();
    GameManager::Instance->rankWatch.clear();
    GameManager::Instance->rankDicAnswered = false;
  }
}

void GetTopTenTask::PerformTask() {
  Reset();
  m_exchange.Send(ApiCloudMcm::OrderKeyFromClass("user", "score", kRows, "DESC"),
                  [this](const std::string& ret) { OnTopTenCallback(ret); });
}

GetTopTenTask::Rows GetTopTenTask::RankRows(std::vector<CreateUserRsp> records, const std::string& myId, int& myIndex,
                                            std::vector<std::string>* watchable) {
  if (watchable) watchable->clear();
  std::vector<std::pair<float, const CreateUserRsp*>> order;
  for (CreateUserRsp& record : records) {
    // A missing or empty score counts as 0. The record itself is changed, so the row loop can
    // dereference its score too.
    if (!record.score || record.score->empty()) record.score.emplace(1, '0');
    // The pointers stay valid because records is not resized after this. Scoring each record here,
    // not just the shown ones, lets one bad score throw before any row exists. As floats 16777217
    // and 16777216 are equal, so such scores tie.
    order.emplace_back(static_cast<float>(scoreOf(record)), &record);
  }
  // A service may send far more records than asked for; only the best kRows become rows.
  const auto shown = order.begin() + std::min<std::ptrdiff_t>(kRows, std::ssize(order));
  std::partial_sort(order.begin(), shown, order.end(), kByScore);
  order.erase(shown, order.end());

  Rows rows;
  myIndex = -1;
  int place = 1;
  for (const auto& [value, record] : order) {
    // An empty myId, as when no USERID is stored, matches no record, not even one whose id is
    // empty.
    if (record->id && *record->id == myId && !myId.empty()) myIndex = place;
    platform::Log::info("name " + platform::Log::Excerpt(record->email.value_or("")));
    platform::Log::info("score " + platform::Log::Excerpt(*record->score));
    // Made from the parsed number, not the reply's text: " 42 " shows as "42m".
    rows.emplace_back(record->email.value_or(""), std::to_string(scoreOf(*record)) + "m");
    if (watchable) watchable->push_back(record->runId && record->id ? *record->id : "");
    ++place;
  }
  return rows;
}

void GetTopTenTask::OnTopTenCallback(const std::string& ret) {
  platform::Log::info("GetTopTenTask callback " + platform::Log::Excerpt(ret));
  Rows rows;
  std::vector<std::string> watchable;
  int myIndex = -1;
  bool answered = false;
  m_exchange.Handle([&] {
    std::optional<std::vector<CreateUserRsp>> list = ReadCreateUserRspList(ret);
    // No list is a failure, whereas an empty array goes on through RankRows and counts as answered
    // with no rows.
    if (!list) return false;
    // The service's error object (or the proxy's failure notice) reads as no records: a failure.
    if (list->empty() && platform::JsonDocument::parse(ret).root().kind() == platform::JsonNode::Kind::Object)
      return false;
    int place = -1;
    rows = RankRows(std::move(*list), platform::Prefs::current().getString("USERID", ""), place, &watchable);
    myIndex = place;
    answered = true;
    return true;
  });
  if (GameManager::Instance) {
    GameManager::Instance->rankDic = std::move(rows);
    GameManager::Instance->rankWatch = std::move(watchable);
    GameManager::Instance->rankDicAnswered = answered;
  }
  if (UIManager::Instance) UIManager::Instance->OpenRankPanel(myIndex);
  Task::PerformTask();
}

}  // namespace HTTPTaskQueue
