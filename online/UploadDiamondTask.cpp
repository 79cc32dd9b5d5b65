#include "online/UploadDiamondTask.h"

#include <optional>
#include <stdexcept>

#include "cloud/ApiCloudMcm.h"
#include "online/CreateUserRsp.h"
#include "online/DecimalText.h"
#include "online/DiamondCount.h"
#include "online/Outbox.h"
#include "online/OwnRecord.h"
#include "online/OwnerSession.h"
#include "platform/core/JsonWriter.h"
#include "platform/core/Log.h"
#include "platform/storage/Prefs.h"

namespace HTTPTaskQueue {

UploadDiamondTask::UploadDiamondTask(std::int32_t diamond) : m_diamond(diamond), m_changeMark(DiamondCount::Mark()) {}

void UploadDiamondTask::PerformTask() {
  if (m_fromOutbox) {
    const std::optional<int> waiting = Outbox::Diamonds();
    if (!waiting) {
      // Acknowledged meanwhile, by the reply to an upload queued with the change.
      m_onItsWay.Done();
      Task::PerformTask();
      return;
    }
    m_diamond = *waiting;
    m_changeMark = DiamondCount::Mark();
  }
  const auto onReply = [this](const std::string& ret) { onUserUpdateResponse(ret); };
  if (!JobExchange::ServiceConfigured()) {
    // Queued on every new value in play: with nowhere to send it, the update is not even built.
    m_exchange.SendNowhere("POST", OwnRecordAddress, onReply);
    return;
  }
  OwnerSession::SendUpdate(m_exchange, Body(m_diamond), onReply);
}

std::string UploadDiamondTask::Body(std::int32_t diamond) {
  platform::JsonWriter body;
  body.beginObject().key("diamond").value(std::to_string(diamond)).key("_method").value("PUT").endObject();
  return body.text();
}

void UploadDiamondTask::onUserUpdateResponse(const std::string& ret) {
  platform::Log::info("onUserUpdateResponse !!! is:  ", platform::Log::Excerpt(ret));
  m_onItsWay.Done();
  m_exchange.Handle([&] {
    const std::optional<CreateUserRsp> rsp = ReadCreateUserRsp(ret);
    if (!rsp) return false;
    if (LogServiceError(*rsp)) return false;
    const std::string diamond = rsp->diamond.value_or("");
    const auto count = ParseDecimalInt32(diamond);
    if (!count) throw std::runtime_error("diamond \"" + diamond + "\" is not a decimal integer");
    platform::Log::info("############# " + diamond);
    // The count the reply carries is taken, and the device's acknowledged, only when the device has
    // not changed it since; otherwise the newer count waits and its own upload follows.
    // Written by the store's writer: the reply's tick does not wait for the fsyncs either.
    if (DiamondCount::FromService(*count, m_changeMark)) {
      Outbox::DiamondsAcknowledged();
      platform::Prefs::current().flushSoon();
    }
    return true;
  });
  Task::PerformTask();
}

}  // namespace HTTPTaskQueue
