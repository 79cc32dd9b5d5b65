#include "online/OutboxSender.h"

#include <array>
#include <memory>
#include <utility>

#include "online/JobExchange.h"
#include "online/UploadDiamondTask.h"
#include "online/UploadHighScoreTask.h"
#include "online/UploadRunTask.h"
#include "platform/Engine.h"
#include "platform/storage/Prefs.h"
#include "tasks/TaskQueue.h"

OutboxSender* OutboxSender::s_instance = nullptr;

namespace {
// Only the main thread makes and ends jobs.
std::array<int, 3> s_onItsWay{};
OutboxSender::RunUpload s_runUpload = HTTPTaskQueue::QueueRunUpload;

int& countOf(OutboxSender::Kind kind) { return s_onItsWay[static_cast<std::size_t>(kind)]; }
}  // namespace

OutboxSender::OnItsWay::OnItsWay(Kind kind) : m_kind(kind) { ++countOf(kind); }

void OutboxSender::OnItsWay::Done() {
  if (m_kind) --countOf(*std::exchange(m_kind, std::nullopt));
}

int OutboxSender::CountOnItsWay(Kind kind) { return countOf(kind); }

void OutboxSender::SetRunUpload(RunUpload upload) {
  s_runUpload = upload ? std::move(upload) : HTTPTaskQueue::QueueRunUpload;
}

OutboxSender::~OutboxSender() {
  if (m_pump >= 0) gameObject().scene().engine().removePump(m_pump);
  if (s_instance == this) s_instance = nullptr;
}

void OutboxSender::awake() {
  s_instance = this;
  gameObject().markSurviveSceneChange();
  m_pump = gameObject().scene().engine().addPump([this] { Pump(); });
}

void OutboxSender::Pump() {
  // The clock is read only while a try is scheduled: most ticks have none.
  if (m_schedule.due() && m_schedule.TakeDue(RetrySchedule::Clock::now())) SendWaiting();
}

bool OutboxSender::AnythingWaits() {
  return Outbox::Best() || Outbox::Diamonds() || Outbox::RunWaits();
}

void OutboxSender::Answered() {
  if (s_instance) s_instance->m_schedule.Answered();
  SendWaiting();
}

void OutboxSender::Failed() {
  if (s_instance && AnythingWaits()) s_instance->m_schedule.Failed(RetrySchedule::Clock::now());
}

void OutboxSender::SendWaiting() {
  // A run goes once its best is acknowledged: the score's upload comes first, and a run that a newer
  // best replaces meanwhile is never sent for a replay that proves nothing new.
  const bool best = Outbox::Best() && CountOnItsWay(Kind::Best) == 0;
  const bool diamonds = Outbox::Diamonds() && CountOnItsWay(Kind::Diamonds) == 0;
  const bool run = !Outbox::Best() && CountOnItsWay(Kind::Run) == 0 && Outbox::RunWaits();
  // Most replies in play find nothing to send: they look at nothing more.
  if (!best && !diamonds && !run) return;
  const bool accountKnown = !platform::Prefs::current().getString("USERID", "").empty();
  if (!HTTPTaskQueue::JobExchange::ServiceConfigured() || !accountKnown) return;
  using HTTPTaskQueue::TaskQueue;
  using HTTPTaskQueue::UploadDiamondTask;
  using HTTPTaskQueue::UploadHighScoreTask;
  if (best) TaskQueue::Default().AddTask(std::make_unique<UploadHighScoreTask>(UploadHighScoreTask::Waiting{}));
  if (diamonds) TaskQueue::Default().AddTask(std::make_unique<UploadDiamondTask>(UploadDiamondTask::Waiting{}));
  if (run) s_runUpload(*Outbox::RunRecord(), OnItsWay(Kind::Run));
}
