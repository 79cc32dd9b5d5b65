/*
 * Turns the text of a service reply into user records. Both text readers parse the text, answer
 * std::nullopt when the document holds no value, and pass object nodes to the node overload, which
 * fills one record. None of them catches, so a parse or type error reaches the caller as an
 * exception.
 */
#include "online/CreateUserRsp.h"

#include "platform/core/Log.h"

using platform::JsonDocument;
using platform::JsonNode;

CreateUserRsp ReadCreateUserRsp(const JsonNode& object) {
  object.expect(JsonNode::Kind::Object, "user record");
  CreateUserRsp rsp;
  object.read("verificationToken", rsp.verificationToken);
  object.read("id", rsp.id);
  object.read("userId", rsp.userId);
  object.read("username", rsp.username);
  object.read("email", rsp.email);
  // A member that is present but null leaves rsp.error empty, so callers can take a set error as a
  // refusal.
  if (const auto error = object.member("error"); error && !error->isNull()) rsp.error = ReadError(*error);
  object.read("ttl", rsp.ttl);
  object.read("score", rsp.score);
  object.read("diamond", rsp.diamond);
  object.read("runId", rsp.runId);
  return rsp;
}

std::optional<CreateUserRsp> ReadCreateUserRsp(std::string_view text) {
  // The empty reply of every failed request: no record, without making a document for it.
  if (JsonDocument::holdsNothing(text)) return std::nullopt;
  const JsonDocument document = JsonDocument::parse(text);
  if (!document.hasValue()) return std::nullopt;
  return ReadCreateUserRsp(document.root());
}

std::optional<std::vector<CreateUserRsp>> ReadCreateUserRspList(std::string_view text) {
  const JsonDocument document = JsonDocument::parse(text);
  if (!document.hasValue()) return std::nullopt;
  const JsonNode root = document.root();
  // An empty array gives this same result; GetTopTenTask looks at the root's kind again to tell
  // the two apart.
  if (root.kind() == JsonNode::Kind::Object) return std::vector<CreateUserRsp>{};
  std::vector<CreateUserRsp> list;
  for (const JsonNode& element : root.elements()) list.push_back(ReadCreateUserRsp(element));
  return list;
}

bool LogServiceError(const CreateUserRsp& reply) {
  if (!reply.error) return false;
  platform::Log::info("error and error message is: " + platform::Log::Excerpt(reply.error->message.value_or("")));
  return true;
}
