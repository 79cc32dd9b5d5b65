#pragma once
// The one JSON reader of request bodies and filters. Beyond the grammar it refuses, each with a 400:
// - a member named twice in one object (readers disagree on which one counts: the first, the last);
// - nesting deeper than kMaxDepth, refused as the parser reaches it, before anything below is built;
// - U+0000 in any string, key or value: PostgreSQL cannot store it in text and C strings end at it, so
//   one store would keep the bytes and another cut them.
#include <string_view>

#include <nlohmann/json.hpp>

namespace service {

class CheckedJson {
 public:
  // Far deeper than anything the API takes (its bodies are flat objects).
  static constexpr int kMaxDepth = 16;

  // what names the text in the error ("the body", "the filter"). Throws ApiError 400.
  static nlohmann::json parse(std::string_view text, const char* what);
  // The text as a JSON object; throws ApiError 400 when it is none.
  static nlohmann::json parseObject(std::string_view text, const char* what);
};

}  // namespace service
