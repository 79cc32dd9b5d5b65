/*
 * Builds the JSON form of a user record, leaving out optional members that have no value and
 * writing the counts as the decimal strings that UserFields::counter() reads.
 */
#include "service/api/UserJson.h"

#include <cstdio>
#include <ctime>

namespace service {

nlohmann::ordered_json UserJson::record(const UserRecord& user) {
  nlohmann::ordered_json out;
  out["id"] = user.id;
  if (user.email) out["email"] = *user.email;
  if (user.score) out["score"] = std::to_string(*user.score);
  if (user.diamond) out["diamond"] = std::to_string(*user.diamond);
  if (user.bestRun) out["runId"] = std::to_string(*user.bestRun);
  out["createdAt"] = isoTime(user.createdMs);
  out["updatedAt"] = isoTime(user.updatedMs);
  return out;
}

std::string UserJson::isoTime(std::int64_t ms) {
  // Splits 1714564800123 into 1714564800 seconds and 123 milliseconds, which gives
  // "2024-05-01T12:00:00.123Z".
  const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
  std::tm utc{};
  // Fills the local struct, where std::gmtime would share one static buffer between threads.
  gmtime_r(&seconds, &utc);
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<int>(ms % 1000));
  return text;
}

}  // namespace service
