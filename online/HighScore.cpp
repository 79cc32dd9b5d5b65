#include "online/HighScore.h"

#include <memory>
#include <optional>

#include "online/Outbox.h"
#include "online/UploadHighScoreTask.h"
#include "platform/storage/Prefs.h"
#include "tasks/TaskQueue.h"

int HighScore::Stored() { return platform::Prefs::current().getInt("HIGHSCORE", 0); }

void HighScore::Raise(int best, const std::optional<std::string>& run) {
  platform::Prefs& prefs = platform::Prefs::current();
  prefs.setInt("HIGHSCORE", best);
  Outbox::HoldBest(best, run);
  // By the store's writer: the landing's tick does not wait for the fsyncs.
  prefs.flushSoon();
  HTTPTaskQueue::TaskQueue::Default().AddTask(std::make_unique<HTTPTaskQueue::UploadHighScoreTask>(best));
}
