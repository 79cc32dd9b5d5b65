#include "online/OwnerSession.h"

#include <exception>
#include <memory>
#include <optional>

#include "cloud/ApiCloudMcm.h"
#include "cloud/RecordId.h"
#include "online/AccountSettings.h"
#include "online/CreateUserRsp.h"
#include "platform/core/Log.h"
#include "platform/storage/Device.h"
#include "platform/storage/Prefs.h"

namespace HTTPTaskQueue {
namespace {

constexpr long kUnauthorized = 401;


}  // namespace

std::string OwnerSession::Token() { return platform::Prefs::current().getString(TokenKey, ""); }

bool OwnerSession::StoreLoginReply(const std::string& ret) {
  const std::optional<CreateUserRsp> rsp = ReadCreateUserRsp(ret);
  if (!rsp) return false;
  if (LogServiceError(*rsp)) return false;
  // An empty id would wipe the account id a registration stored.
  if (!rsp->userId || rsp->userId->empty()) {
    platform::Log::warning("LoginTask: the reply names no userId; nothing stored");
    return false;
  }
  platform::Prefs& prefs = platform::Prefs::current();
  prefs.setString("USERID", RecordId::FromReply(*rsp->userId));
  // The token goes back into a header only; a token that is not a plain one is not kept.
  if (rsp->id && RecordId::IsPlainToken(*rsp->id)) prefs.setString(TokenKey, *rsp->id);
  prefs.flush();
  return true;
}

void OwnerSession::SendUpdate(JobExchange& exchange, const std::string& body, HttpProxy::Callback onReply) {
  SendAsOwner(
      exchange,
      [body](const std::string& token) {
        const std::string id = platform::Prefs::current().getString("USERID", "");
        return ApiCloudMcm::UpdateAttributeOfAinstanceByID("user", body, id, token);
      },
      std::move(onReply));
}

void OwnerSession::SendAsOwner(JobExchange& exchange, OwnRequest make, HttpProxy::Callback onReply) {
  auto done = std::make_shared<HttpProxy::Callback>(std::move(onReply));
  exchange.Send(make(Token()), [&exchange, make, done](const std::string& first) {
    if (exchange.status() != kUnauthorized) return (*done)(first);
    platform::Log::info(exchange.job() + ": the service wants the owner's token; logging in again");
    exchange.Send(ApiCloudMcm::LoginUser(platform::Device::uniqueId(), AccountSettings::accountPassword()),
                  [&exchange, make, done, first, refused = exchange.status()](const std::string& login) {
                    bool stored = false;
                    try {
                      stored = StoreLoginReply(login);
                    } catch (const std::exception& e) {
                      platform::Log::warning(exchange.job() + ": unreadable login reply (" +
                                             platform::Log::Excerpt(e.what()) + ")");
                    }
                    // Without a new session the first refusal stands, with its own status (the
                    // job must not read the login's); with one, one more try.
                    if (!stored) {
                      exchange.RestoreStatus(refused);
                      return (*done)(first);
                    }
                    exchange.Send(make(Token()), [done](const std::string& retried) { (*done)(retried); });
                  });
  });
}

}  // namespace HTTPTaskQueue
