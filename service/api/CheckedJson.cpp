/*
 * Parses JSON text while a callback applies stricter checks as the parser's events arrive. Checks
 * keeps two stacks that grow and shrink together, one entry for each open object or array, so a
 * name is compared only with names of the same object. Violations leave as ApiError from inside
 * the callback; bad grammar shows up afterwards as a discarded value.
 */
#include "service/api/CheckedJson.h"

#include <set>
#include <string>
#include <vector>

#include "service/http/ApiError.h"

namespace service {
namespace {

using Event = nlohmann::json::parse_event_t;

bool holdsNul(const std::string& text) { return text.find('\0') != std::string::npos; }

// Follows the parser's events: one set of member names per open object (none for an array).
class Checks {
 public:
  explicit Checks(const char* what) : m_what(what) {}

  bool operator()(int depth, Event event, const nlohmann::json& parsed) {
    switch (event) {
      case Event::object_start:
      case Event::array_start:
        // The outermost container arrives with depth 0, so 16 nested levels pass (depths 0 to 15)
        // and the seventeenth is refused.
        if (depth >= CheckedJson::kMaxDepth)
          throw ApiError::badRequest(m_what + " nests deeper than " + std::to_string(CheckedJson::kMaxDepth) + " levels");
        m_names.emplace_back();
        m_isObject.push_back(event == Event::object_start);
        break;
      case Event::object_end:
      case Event::array_end:
        if (!m_names.empty()) {
          m_names.pop_back();
          m_isObject.pop_back();
        }
        break;
      case Event::key: {
        const std::string& name = parsed.get_ref<const std::string&>();
        if (holdsNul(name)) throw nul();
        // insert reports false for a name already in the set: {"a":1,"a":2} is refused,
        // {"a":1,"b":{"a":2}} is not, as the inner object has its own set.
        if (!m_names.empty() && m_isObject.back() && !m_names.back().insert(name).second)
          throw ApiError::badRequest(m_what + " names the member '" + name + "' more than once");
        break;
      }
      case Event::value:
        // Escapes are decoded by now, so a NUL written as an escape is found here as the real
        // character.
        if (parsed.is_string() && holdsNul(parsed.get_ref<const std::string&>())) throw nul();
        break;
    }
    // False would make the parser drop the value from the result.
    return true;
  }

 private:
  ApiError nul() const { return ApiError::badRequest(m_what + " holds the character U+0000, which is not accepted"); }

  const std::string m_what;
  std::vector<std::set<std::string>> m_names;
  std::vector<bool> m_isObject;
};

}  // namespace

nlohmann::json CheckedJson::parse(std::string_view text, const char* what) {
  Checks checks(what);
  nlohmann::json parsed = nlohmann::json::parse(
      text, [&checks](int depth, Event event, nlohmann::json& value) { return checks(depth, event, value); }, false);
  if (parsed.is_discarded()) throw ApiError::badRequest(std::string(what) + " is not JSON");
  return parsed;
}

nlohmann::json CheckedJson::parseObject(std::string_view text, const char* what) {
  nlohmann::json parsed = parse(text, what);
  if (!parsed.is_object()) throw ApiError::badRequest(std::string(what) + " must be a JSON object");
  return parsed;
}

}  // namespace service
