/*
 * Turns the filter's JSON text into a UserQuery, refusing with a 400 whatever it cannot serve.
 * Each member is checked as it is read, and the rule that joins skip and limit is applied once
 * both are in.
 */
#include "service/api/QueryFilter.h"

#include <array>
#include <sstream>
#include <utility>

#include <nlohmann/json.hpp>

#include "service/api/CheckedJson.h"
#include "service/http/ApiError.h"

namespace service {
namespace {

constexpr std::array<std::pair<std::string_view, OrderKey>, 6> kOrderKeys{{
    {"createdAt", OrderKey::Created},
    {"id", OrderKey::Id},
    {"email", OrderKey::Email},
    {"score", OrderKey::Score},
    {"diamond", OrderKey::Diamond},
    {"updatedAt", OrderKey::Updated},
}};

void readOrder(const nlohmann::json& value, UserQuery& query) {
  if (!value.is_string()) throw ApiError::badRequest("filter 'order' must be a string");
  std::istringstream words(value.get<std::string>());
  std::string key, direction, extra;
  // Missing words stay empty: "score" leaves direction empty and is accepted, while "score DESC
  // now" fills extra and is refused.
  words >> key >> direction >> extra;
  if (key.empty() || !extra.empty()) throw ApiError::badRequest("filter 'order' must be \"KEY ASC\" or \"KEY DESC\"");
  if (direction == "DESC" || direction == "desc") {
    query.descending = true;
  } else if (!direction.empty() && direction != "ASC" && direction != "asc") {
    throw ApiError::badRequest("filter 'order' direction must be ASC or DESC");
  }
  // The key must match a listed name exactly, case included, so only these fixed orders reach the
  // query.
  for (const auto& [name, orderKey] : kOrderKeys) {
    if (name == key) {
      query.order = orderKey;
      return;
    }
  }
  throw ApiError::badRequest("filter 'order' cannot order by '" + key + "'");
}

}  // namespace

UserQuery QueryFilter::parse(std::string_view text) {
  const nlohmann::json filter = CheckedJson::parseObject(text, "the filter");
  // Members the filter leaves out keep the defaults of UserQuery.
  UserQuery query;
  for (const auto& [key, value] : filter.items()) {
    if (key == "order") {
      readOrder(value, query);
    } else if (key == "limit") {
      // The type is checked first, so 10.0 is refused. The range is checked in 64 bits before the
      // value is narrowed to int, where 4294967297 could otherwise pass as 1.
      if (!value.is_number_integer() || value.get<std::int64_t>() < 1 || value.get<std::int64_t>() > kMaxLimit)
        throw ApiError::badRequest("filter 'limit' must be an integer from 1 to 100");
      query.limit = value.get<int>();
    } else if (key == "skip") {
      if (!value.is_number_integer() || value.get<std::int64_t>() < 0)
        throw ApiError::badRequest("filter 'skip' must be a non-negative integer");
      query.skip = value.get<std::int64_t>();
    } else {
      throw ApiError::badRequest("filter member '" + key + "' is not supported");
    }
  }
  // Compared as a difference: skip may be near the top of its range.
  if (query.skip > kDeepestRow - query.limit)
    throw ApiError::badRequest("filter 'skip' plus 'limit' must reach at most row " + std::to_string(kDeepestRow));
  // With a limit of 100, the largest skip that gets here is 900.
  return query;
}

}  // namespace service
