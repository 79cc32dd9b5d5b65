/*
 * Turns request bodies into typed store inputs and throws ApiError 400 at the first member that
 * does not fit. registration() and login() share the readers for required strings, while
 * registration() and changes() share readField(), which returns false for a member it does not
 * know and leaves the refusal to its caller. Callers pass in an object that parseObject() has
 * already read.
 */
#include "service/api/UserFields.h"

#include <limits>

#include "service/api/CheckedJson.h"
#include "service/http/ApiError.h"

namespace service {
namespace {

std::string requiredString(const nlohmann::json& body, const char* name) {
  const auto it = body.find(name);
  // The type test must come before get_ref, which throws the JSON library's own exception on a
  // value that is not a string.
  if (it == body.end() || !it->is_string() || it->get_ref<const std::string&>().empty())
    throw ApiError::badRequest(std::string("'") + name + "' must be a non-empty string");
  return it->get<std::string>();
}

std::string requiredUsername(const nlohmann::json& body) {
  std::string username = requiredString(body, "username");
  if (username.size() > UserFields::kMaxUsernameBytes)
    throw ApiError::badRequest("'username' must be at most " + std::to_string(UserFields::kMaxUsernameBytes) +
                               " bytes");
  return username;
}

// Applies email, score or diamond to the changes; false for any other member.
bool readField(const std::string& key, const nlohmann::json& value, UserChanges& out) {
  if (key == "email") {
    // An empty string passes here, unlike the required members, and is stored as an empty value
    // rather than an absent one.
    if (!value.is_string()) throw ApiError::badRequest("'email' must be a string");
    const std::string& name = value.get_ref<const std::string&>();
    if (UserFields::characters(name) > UserFields::kMaxNameCharacters)
      throw ApiError::badRequest("'email' must be at most " + std::to_string(UserFields::kMaxNameCharacters) +
                                 " characters");
    out.email = name;
    return true;
  }
  if (key == "score" || key == "diamond") {
    const auto n = value.is_string() ? UserFields::counter(value.get_ref<const std::string&>()) : std::nullopt;
    if (!n) throw ApiError::badRequest("'" + key + "' must be a string of decimal digits from 0 to 2147483647");
    (key == "score" ? out.score : out.diamond) = n;
    return true;
  }
  return false;
}

}  // namespace

nlohmann::json UserFields::parseObject(std::string_view body) { return CheckedJson::parseObject(body, "the body"); }

std::optional<std::int64_t> UserFields::counter(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::int64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
    // Checking after each digit keeps the 64-bit value from overflowing on long input: it is at
    // most 2147483647 before the next multiplication. "2147483648" fails at its last digit, while
    // leading zeros are accepted, so "007" gives 7.
    if (value > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
  }
  return value;
}

std::size_t UserFields::characters(std::string_view utf8) {
  std::size_t count = 0;
  // Continuation bytes have the form 10xxxxxx, so only the first byte of a character counts: the
  // two bytes C3 A9 make one.
  for (const char c : utf8) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;  // skip continuation bytes
  return count;
}

Registration UserFields::registration(const nlohmann::json& body) {
  Registration r;
  r.username = requiredUsername(body);
  r.password = requiredString(body, "password");
  for (const auto& [key, value] : body.items()) {
    if (key == "username" || key == "password") continue;
    // The key is compared first so that score and diamond, which readField() would accept, are
    // refused at registration.
    if (key != "email" || !readField(key, value, r.fields))
      throw ApiError::badRequest("registration takes only 'username', 'password' and 'email', not '" + key + "'");
  }
  return r;
}

UserChanges UserFields::changes(const nlohmann::json& body) {
  UserChanges changes;
  for (const auto& [key, value] : body.items()) {
    // The same body can carry the method override that CloudApi::overridden reads, so this member
    // must not count as an unknown field.
    if (key == "_method") continue;
    if (!readField(key, value, changes)) throw ApiError::badRequest("member '" + key + "' cannot be changed");
  }
  return changes;
}

std::pair<std::string, std::string> UserFields::login(const nlohmann::json& body) {
  return {requiredUsername(body), requiredString(body, "password")};
}

}  // namespace service
