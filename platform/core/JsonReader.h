#pragma once
// The JSON reader for records: strict about types, blind to members a record does not know.
// A member of the wrong JSON type throws JsonReadError, and so does a text that is not JSON.
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class JsonReadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A value inside a JsonDocument; valid while the document lives.
class JsonNode {
 public:
  enum class Kind { Null, Boolean, Integer, Float, String, Array, Object };

  Kind kind() const;
  bool isNull() const { return kind() == Kind::Null; }

  // Object access. `member` gives no node for a missing name; names match case-sensitively.
  std::optional<JsonNode> member(std::string_view name) const;
  // Array access.
  std::vector<JsonNode> elements() const;

  std::string string() const;
  std::int32_t int32() const;  // a JSON integer within the 32-bit signed range

  // Record fields. A missing member leaves the field as it is; null leaves a string absent.
  void read(std::string_view name, std::optional<std::string>& field) const;
  void read(std::string_view name, std::int32_t& field) const;

  // Throws JsonReadError naming `what` unless this node is of `expected` kind.
  void expect(Kind expected, std::string_view what) const;

 private:
  friend class JsonDocument;
  explicit JsonNode(const void* value) : m_value(value) {}
  const void* m_value;  // the library's value, kept out of this header
};

class JsonDocument {
 public:
  // Throws JsonReadError for a text that is not JSON. Empty text (or only blanks) is accepted
  // and holds no value.
  static JsonDocument parse(std::string_view text);
  // Whether the text is empty or only blanks: parse gives a document without a value for it.
  static bool holdsNothing(std::string_view text);

  ~JsonDocument();
  JsonDocument(JsonDocument&&) noexcept;
  JsonDocument& operator=(JsonDocument&&) noexcept;

  // False for the empty text and for the literal null: no record, and no failure either.
  bool hasValue() const;
  JsonNode root() const;

 private:
  struct Value;
  explicit JsonDocument(std::unique_ptr<Value> value);
  std::unique_ptr<Value> m_value;
};

}  // namespace platform
