#pragma once
// Percent-decoding of request targets. A '%' not followed by two hex digits stays as it is, except in
// the strict form.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace service {

class UrlCoding {
 public:
  // The path part decodes '%XX' only; '+' stays a plus.
  static std::string decodePath(std::string_view text);
  // As decodePath, but nothing at all when a '%' is not followed by two hex digits.
  static std::optional<std::string> decodePathStrictly(std::string_view text);
  // The query decodes '%XX' and '+' as a space; "a=1&b" gives {a,1},{b,""}.
  static std::vector<std::pair<std::string, std::string>> decodeQuery(std::string_view query);
};

}  // namespace service
