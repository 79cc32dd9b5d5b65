#pragma once
// The query's filter: a JSON object with "order" ("KEY", "KEY ASC" or "KEY DESC"), "limit" (1 to 100)
// and "skip"; anything else is a 400. Queries stay near the top: skip plus limit reaches at most row
// 1,000, so no client pages through every record.
#include <cstdint>
#include <string_view>

#include "service/store/UserRecord.h"

namespace service {

class QueryFilter {
 public:
  static constexpr int kMaxLimit = 100;
  static constexpr std::int64_t kDeepestRow = 1000;
  // Throws ApiError 400 for a filter that is not JSON or holds something we do not serve.
  static UserQuery parse(std::string_view text);
};

}  // namespace service
