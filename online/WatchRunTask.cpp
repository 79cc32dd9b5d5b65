/*
 * Asks the server for the stored run of one leaderboard row, checks the reply, and passes the run
 * to the replay host or tells the rank panel why it cannot. PerformTask sends the request and
 * OnReply takes the answer. The count of waiting tasks is shared by all instances: the constructor
 * raises it, and either OnReply or the destructor lowers it again.
 */
#include "online/WatchRunTask.h"

#include <optional>

#include "cloud/ApiCloudMcm.h"
#include "game/GameManager.h"
#include "game/ReplayHost.h"
#include "game/RunRecord.h"
#include "game/UIManager.h"
#include "online/DecimalText.h"
#include "online/RankPanel.h"
#include "platform/core/JsonReader.h"
#include "platform/core/Log.h"

namespace HTTPTaskQueue {

WatchRunTask::~WatchRunTask() {
  // A task destroyed before its reply still gives back its count, or Waiting() would stay true for
  // good.
  if (!m_done) --s_waiting;
}

void WatchRunTask::PerformTask() {
  m_exchange.Send(ApiCloudMcm::FindRunOfInstance("user", m_userId), [this](const std::string& ret) { OnReply(ret); });
}

bool WatchRunTask::StillAsked() {
  const bool panelOpen = UIManager::Instance && UIManager::Instance->openRankPanel();
  const bool playing = GameManager::Instance && GameManager::Instance->isPlaying;
  return panelOpen && !playing;
}

void WatchRunTask::OnReply(const std::string& ret) {
  std::optional<WatchedRun> run;
  // Set so that the destructor does not lower the count a second time.
  m_done = true;
  --s_waiting;
  m_exchange.Handle([&] {
    if (platform::JsonDocument::holdsNothing(ret)) return false;
    const platform::JsonDocument document = platform::JsonDocument::parse(ret);
    if (!document.hasValue()) return false;
    const platform::JsonNode root = document.root();
    root.expect(platform::JsonNode::Kind::Object, "run reply");
    std::optional<std::string> record, height, name;
    root.read("run", record);
    root.read("height", height);
    root.read("email", name);
    const auto reached = height ? ParseDecimalInt32(*height) : std::nullopt;
    // A missing record, one over the size limit, or a height that does not parse leaves run empty.
    if (!record || record->size() > RunRecord::kMaxBytes || !reached) return false;
    // A name in the reply wins over the one given with the row.
    run = WatchedRun{name.value_or(m_name), *reached, std::move(*record)};
    return true;
  });
  if (!StillAsked()) {
    // Watch was pressed in a panel that has gone since (closed, or a run started): a replay now
    // would cover what the player is doing.
    platform::Log::info("WatchRunTask: the leaderboard has closed since Watch; the run is not shown");
  } else if (!run) {
    RankPanel::Say(m_exchange.status() == 404 ? "No stored run to watch for this row"
                                              : "The run cannot be fetched now");
  } else if (ReplayHost* host = ReplayHost::Current()) {
    if (const auto why = host->Play(*run)) RankPanel::Say(*why);
  } else {
    RankPanel::Say("Runs cannot be watched here");
  }
  Task::PerformTask();
}

}  // namespace HTTPTaskQueue
