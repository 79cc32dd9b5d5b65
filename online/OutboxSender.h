#pragma once
// Sends what the outbox holds when the service answers again: after any request that succeeded (the
// login at launch among them), and while requests fail, on the retry schedule. It queues an upload of
// a waiting value only while none of that kind is on its way, so its tries never pile up; a new best
// or a change of the diamond count still queues an upload of its own as it happens, so more than one
// of a kind may wait in the default task queue. Each sends the value the outbox holds when its turn
// comes, as an absolute value: the last to go carries the latest.
//
// The component lives on its own scene object: it looks at the retry schedule once per tick, in
// the pump step, which runs also while the game is held (a video, the pause panel).
#include <chrono>
#include <functional>
#include <optional>
#include <utility>

#include "online/Outbox.h"
#include "online/RetrySchedule.h"
#include "platform/Scene.h"

class OutboxSender : public platform::Component {
 public:
  enum class Kind { Best, Diamonds, Run };

  // Marks an upload of a waiting value as on its way, from the job's making until its reply has
  // been handled (or the job is dropped unsent), so that no second one is queued for the same value.
  class OnItsWay {
   public:
    explicit OnItsWay(Kind kind);
    ~OnItsWay() { Done(); }
    OnItsWay(OnItsWay&& other) noexcept : m_kind(std::exchange(other.m_kind, std::nullopt)) {}
    OnItsWay& operator=(OnItsWay&&) = delete;
    OnItsWay(const OnItsWay&) = delete;
    OnItsWay& operator=(const OnItsWay&) = delete;
    // The reply has been handled: another upload of this kind may be queued from now on.
    void Done();

   private:
    std::optional<Kind> m_kind;
  };
  static int CountOnItsWay(Kind kind);

  // The upload of a run record, called once the run's best is acknowledged and nothing of the run is
  // on its way. The job it queues keeps the token until its reply is handled and calls
  // Outbox::RunAcknowledged (and flushes) when the service took the run. The upload is the
  // UploadRunTask's (HTTPTaskQueue::QueueRunUpload) unless another is set; an empty one puts it back.
  using RunUpload = std::function<void(const Outbox::Run& run, OnItsWay token)>;
  static void SetRunUpload(RunUpload upload);

  static OutboxSender* Instance() { return s_instance; }
  // For a second world inside the game (a watched replay): makes `sender` the instance and returns
  // the one that was, so that the player's retry schedule is neither taken over nor lost.
  static OutboxSender* SwapInstance(OutboxSender* sender) { return std::exchange(s_instance, sender); }
  ~OutboxSender() override;
  void awake() override;

  // A request succeeded: the retry schedule starts again and what waits is sent.
  static void Answered();
  // A request failed: while anything waits, the next try is scheduled.
  static void Failed();
  // Queues an upload for each waiting value that has none on its way. Nothing goes out without an
  // account id or a service address.
  static void SendWaiting();

  const RetrySchedule& schedule() const { return m_schedule; }

 private:
  static bool AnythingWaits();
  void Pump();

  static OutboxSender* s_instance;
  RetrySchedule m_schedule;
  int m_pump = -1;
};
