#pragma once
// The device's session at the cloud service: the token of the last login, kept in the preference
// store, which proves to the service that an update of the player's record comes from its owner (the
// application key proves nothing of the kind: every copy of the game holds it).
#include <functional>
#include <memory>
#include <string>

#include "online/JobExchange.h"

namespace HTTPTaskQueue {

class OwnerSession {
 public:
  OwnerSession() = delete;

  // The preference key of the session token (empty until a login succeeds).
  static constexpr const char* TokenKey = "TOKEN";

  static std::string Token();
  // Stores what a good login reply names: "USERID" from userId and the session token from id, and
  // flushes. False (nothing stored) for no record, an error object or a reply without userId; throws
  // for a reply that cannot be read.
  static bool StoreLoginReply(const std::string& ret);

  // Sends body as an update of the device's own record with the session token. When the service
  // answers 401 (no token yet, or one that expired) it logs in again and sends the update once more;
  // onReply gets the last reply, so the job handles one reply whatever happened in between.
  static void SendUpdate(JobExchange& exchange, const std::string& body, HttpProxy::Callback onReply);
  // The same for any request of the owner's: made with the token stored at the time it is sent.
  using OwnRequest = std::function<std::unique_ptr<platform::HttpRequest>(const std::string& token)>;
  static void SendAsOwner(JobExchange& exchange, OwnRequest make, HttpProxy::Callback onReply);
};

}  // namespace HTTPTaskQueue
