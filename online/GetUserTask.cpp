#include "online/GetUserTask.h"

#include <optional>
#include <stdexcept>

#include "cloud/ApiCloudMcm.h"
#include "game/UIManager.h"
#include "online/CreateUserRsp.h"
#include "online/DecimalText.h"
#include "online/DiamondCount.h"
#include "online/HighScore.h"
#include "online/Outbox.h"
#include "platform/core/Log.h"
#include "platform/storage/Prefs.h"

namespace HTTPTaskQueue {

namespace {
// A record that has no score or diamonds yet reads as 0 instead of being refused.
std::string orZero(const std::optional<std::string>& text) { return text && !text->empty() ? *text : "0"; }

std::int32_t decimalOrThrow(const std::string& text, const char* what) {
  const auto value = ParseDecimalInt32(text);
  // The exception ends in JobExchange::Handle, which logs it and reports the reply as failed.
  if (!value) throw std::runtime_error(std::string(what) + " \"" + text + "\" is not a decimal integer");
  return *value;
}
}  // namespace

GetUserTask::GetUserTask() : m_diamondMark(DiamondCount::Mark()) {}

void GetUserTask::MergeBest(std::int32_t serviceBest) {
  platform::Prefs& prefs = platform::Prefs::current();
  const int deviceBest = HighScore::Stored();
  if (serviceBest >= deviceBest) {
    prefs.setInt("HIGHSCORE", serviceBest);
    Outbox::BestHeld(serviceBest);
    return;
  }
  // Reached on this device and never acknowledged (offline, or a crash before the reply): it stays,
  // and the outbox sends it once this read has finished.
  platform::Log::info("the device's best " + std::to_string(deviceBest) + " is above the service's " +
                      std::to_string(serviceBest) + "; it stays and is sent");
  Outbox::HoldBestOnly(deviceBest);
}

void GetUserTask::PerformTask() {
  const std::string id = platform::Prefs::current().getString("USERID", "");
  m_exchange.Send(ApiCloudMcm::FindInstanceByID("user", id), [this](const std::string& ret) { onCallback(ret); });
}

void GetUserTask::onCallback(const std::string& ret) {
  m_exchange.Handle([&] {
    const std::optional<CreateUserRsp> rsp = ReadCreateUserRsp(ret);
    if (!rsp || rsp->error) return false;
    const std::string score = orZero(rsp->score);
    const std::string diamond = orZero(rsp->diamond);
    // Both numbers are read before anything is stored, so a bad record leaves the device as it was.
    const std::int32_t highScore = decimalOrThrow(score, "score");
    const std::int32_t diamonds = decimalOrThrow(diamond, "diamond");
    platform::Prefs& prefs = platform::Prefs::current();
    prefs.setString("NAME", rsp->email.value_or(""));
    MergeBest(highScore);
    const bool diamondsTaken = DiamondCount::FromRecord(diamonds, m_diamondMark);
    prefs.flush();
    if (diamondsTaken && UIManager::Instance) UIManager::Instance->ShowDiamonds(diamond);
    return true;
  });
  Task::PerformTask();
}

}  // namespace HTTPTaskQueue
