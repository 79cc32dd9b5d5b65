/*
 * Fills the leaderboard panel from the ranking that GameManager already holds, and starts the
 * fetch of a run when a row's watch control is used. A row carries no data of its own: UpdateView
 * appends rows in the order of rankDic, and WatchRow turns a row's place under the grid back into
 * an index into rankWatch and rankDic. Rows are only ever added here, so the grid must be empty
 * before UpdateView, and the lists must keep their order while the rows stand.
 */
#include "online/RankPanel.h"

#include <string>

#include "game/GameManager.h"
#include "game/UIManager.h"
#include "platform/Engine.h"
#include "platform/Events.h"
#include "platform/Ui.h"
#include "platform/storage/Device.h"
#include "platform/storage/Prefs.h"
#include "platform/core/Log.h"
#include "online/WatchRunTask.h"
#include "tasks/TaskQueue.h"

namespace {
// Null passes through these helpers: a missing object, child or text component ends in setText
// doing nothing, so a template without one of the texts still gives a row.
platform::Text* textOf(platform::GameObject* object, const char* child) {
  platform::GameObject* found = object ? object->find(child) : nullptr;
  return found ? found->getComponent<platform::Text>() : nullptr;
}
platform::Text* textOf(platform::GameObject* object) { return object ? object->getComponent<platform::Text>() : nullptr; }
void setText(platform::Text* text, const std::string& value) {
  if (text) text->text = value;
}
}  // namespace

void RankPanel::UpdateView(int myIndex) {
  // Both the rank shown and a row count: it is one more than the rows made so far, so a value
  // still at 1 after the loop means that no row was made.
  int number = 1;
  gridTrans = gameObject().find("content/grid");
  rankItemPrefab = engine().assets().loadTemplate("Prefabs/rankItem");
  myName = gameObject().find("myName");
  myScore = gameObject().find("score");
  const platform::Text* highlight = textOf(myName);

  if (gridTrans && rankItemPrefab && GameManager::Instance) {
    for (const auto& [name, score] : GameManager::Instance->rankDic) {
      platform::GameObject& row = platform::Assets::instantiate(gameObject().scene(), *rankItemPrefab, gridTrans);
      row.localScale = {1, 1, 1};
      platform::Text* texts[] = {textOf(&row, "no"), textOf(&row, "name"), textOf(&row, "result")};
      setText(texts[0], std::to_string(number));
      setText(texts[1], name);
      setText(texts[2], score);
      const std::size_t index = static_cast<std::size_t>(number - 1);
      const auto& watch = GameManager::Instance->rankWatch;
      // rankWatch may be shorter than rankDic, and an empty entry means that the row has no run to
      // fetch; either way the control is left as the template has it.
      if (index < watch.size() && !watch[index].empty()) {
        if (platform::GameObject* button = row.find("leaderboard-watchButton")) {
          // The rank makes the control's name unique among the rows: the third row's becomes
          // "leaderboard-watch-3".
          button->getComponent<platform::Control>()->rename("leaderboard-watch-" + std::to_string(number));
          button->setActive(true);
          // The score makes room for the control.
          if (platform::GameObject* result = row.find("result")) result->localPosition.x = 176;
        }
      }
      // Ranks start at 1, so a myIndex of -1 matches no row.
      const bool mine = number == myIndex;
      if (mine && highlight)
        for (platform::Text* t : texts)
          if (t) t->color = highlight->color;
      platform::Events::emit(platform::EventRecord("rank-row")
                                 .integer("no", number)
                                 .str("name", name)
                                 .str("result", score)
                                 .boolean("highlighted", mine));
      ++number;
    }
    // Laid out now, so the first frame that shows the panel shows the rows in place.
    if (auto* layout = gridTrans->getComponent<platform::ColumnLayout>()) layout->update();
  }

  // With no rows the panel says why instead of standing empty: none yet, or no answer (offline).
  const bool answered = GameManager::Instance && GameManager::Instance->rankDicAnswered;
  if (platform::GameObject* note = gameObject().find("emptyNote")) {
    // This also hides a note left by Say once there are rows. Without an answer the note keeps the
    // text it already has.
    note->setActive(number == 1);
    if (answered) setText(textOf(note), "No scores yet");
  }
  // Before the account's record has been read (offline) the player has no display name yet: the
  // row shows the device, the name the account is registered under.
  std::string name = platform::Prefs::current().getString("NAME", "");
  if (name.empty()) name = platform::Device::uniqueId();
  setText(textOf(myName), name);
  // Read from the device's store and not from the rows, so it is shown even when the ranking is
  // empty.
  setText(textOf(myScore), std::to_string(platform::Prefs::current().getInt("HIGHSCORE", 0)) + "m");
}

void RankPanel::Close() { UIManager::Instance->CloseRankPanel(); }

void RankPanel::WatchRow(const platform::GameObject& row) {
  const GameManager* gm = GameManager::Instance;
  const platform::GameObject* grid = row.parent();
  if (!gm || !grid) return;
  std::size_t index = 0;
  // Counts the siblings before the row: the third row gives index 2 and is reported as number 3.
  for (const platform::GameObject* child : grid->children()) {
    if (child == &row) break;
    ++index;
  }
  // Both lists are checked because the job below takes the run from one and the player's name from
  // the other.
  if (index >= gm->rankWatch.size() || gm->rankWatch[index].empty() || index >= gm->rankDic.size()) return;
  if (HTTPTaskQueue::WatchRunTask::Waiting()) return;  // one fetch at a time
  platform::Events::emit(platform::EventRecord("watch-asked").integer("no", static_cast<std::int64_t>(index + 1)));
  Say("Fetching the run...");
  HTTPTaskQueue::TaskQueue::Default().AddTask(
      std::make_unique<HTTPTaskQueue::WatchRunTask>(gm->rankWatch[index], gm->rankDic[index].first));
}

// Static, so a caller needs no panel: it looks up the open one, and with none open the text is
// neither shown nor logged.
void RankPanel::Say(const std::string& text) {
  platform::GameObject* panel = UIManager::Instance ? UIManager::Instance->openRankPanel() : nullptr;
  platform::GameObject* note = panel ? panel->find("emptyNote") : nullptr;
  if (!note) return;
  note->setActive(true);
  setText(textOf(note), text);
  platform::Log::info("leaderboard: " + text);
}
