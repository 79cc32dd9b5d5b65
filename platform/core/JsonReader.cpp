/*
 * Parses JSON text with nlohmann::json and hands out its values as typed nodes. A JsonDocument
 * owns the parsed tree and root gives the first JsonNode; member and elements step down from
 * there, and string, int32 and read take values out. Nodes are bare pointers into that tree, so
 * they copy nothing and must not outlive it. Library parse errors and type mismatches alike
 * surface as JsonReadError.
 */
#include "platform/core/JsonReader.h"

#include <limits>
#include <nlohmann/json.hpp>

namespace platform {
namespace {

using json = nlohmann::json;

const json& at(const void* value) { return *static_cast<const json*>(value); }

std::string kindName(JsonNode::Kind kind) {
  switch (kind) {
    case JsonNode::Kind::Null: return "null";
    case JsonNode::Kind::Boolean: return "boolean";
    case JsonNode::Kind::Integer: return "integer";
    case JsonNode::Kind::Float: return "number";
    case JsonNode::Kind::String: return "string";
    case JsonNode::Kind::Array: return "array";
    case JsonNode::Kind::Object: return "object";
  }
  return "value";
}

}  // namespace

// An empty optional means the text was blank, which differs from a root that holds the literal
// null.
struct JsonDocument::Value {
  std::optional<json> root;
};

JsonNode::Kind JsonNode::kind() const {
  const json& v = at(m_value);
  if (v.is_null()) return Kind::Null;
  if (v.is_boolean()) return Kind::Boolean;
  // Must come before the float test's fallthrough to the other kinds: is_number_integer is true
  // for both of the library's integer forms, which int32 tells apart again.
  if (v.is_number_integer()) return Kind::Integer;  // signed and unsigned alike
  if (v.is_number_float()) return Kind::Float;
  if (v.is_string()) return Kind::String;
  if (v.is_array()) return Kind::Array;
  return Kind::Object;
}

void JsonNode::expect(Kind expected, std::string_view what) const {
  const Kind actual = kind();
  if (actual != expected)
    throw JsonReadError(std::string(what) + ": expected " + kindName(expected) + ", found " +
                        kindName(actual));
}

std::optional<JsonNode> JsonNode::member(std::string_view name) const {
  expect(Kind::Object, "record");
  const json& v = at(m_value);
  const auto it = v.find(name);
  if (it == v.end()) return std::nullopt;
  // Points at the value inside the document's tree, not at a copy.
  return JsonNode(&*it);
}

std::vector<JsonNode> JsonNode::elements() const {
  expect(Kind::Array, "list");
  std::vector<JsonNode> out;
  for (const json& element : at(m_value)) out.push_back(JsonNode(&element));
  return out;
}

std::string JsonNode::string() const {
  expect(Kind::String, "text");
  return at(m_value).get<std::string>();
}

std::int32_t JsonNode::int32() const {
  expect(Kind::Integer, "integer");
  const json& v = at(m_value);
  // The parser stores non-negative integers as unsigned. They are compared unsigned because
  // 18446744073709551615 read as int64 would turn into -1 and pass the range check below.
  if (v.is_number_unsigned()) {
    const auto u = v.get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
      throw JsonReadError("integer out of the 32-bit range");
    return static_cast<std::int32_t>(u);
  }
  const auto n = v.get<std::int64_t>();
  if (n < std::numeric_limits<std::int32_t>::min() || n > std::numeric_limits<std::int32_t>::max())
    throw JsonReadError("integer out of the 32-bit range");
  return static_cast<std::int32_t>(n);
}

// A field can end in three ways: untouched when the name is missing, reset on null, or set to the
// string. The kind is checked here before string() so that the error names the member.
void JsonNode::read(std::string_view name, std::optional<std::string>& field) const {
  const auto node = member(name);
  if (!node) return;
  if (node->isNull()) {
    field.reset();
    return;
  }
  if (node->kind() != Kind::String)
    throw JsonReadError("member \"" + std::string(name) + "\": expected string, found " +
                        kindName(node->kind()));
  field = node->string();
}

void JsonNode::read(std::string_view name, std::int32_t& field) const {
  const auto node = member(name);
  if (!node) return;
  // An int32 field has no absent state, so null is an error here, unlike for the optional string.
  if (node->kind() != Kind::Integer)
    throw JsonReadError("member \"" + std::string(name) + "\": expected integer, found " +
                        kindName(node->kind()));
  field = node->int32();
}

JsonDocument::JsonDocument(std::unique_ptr<Value> value) : m_value(std::move(value)) {}
// Defaulted here, where Value is a complete type, as unique_ptr needs for deleting it.
JsonDocument::~JsonDocument() = default;
// A move passes on the pointer and leaves the tree at its address, so existing nodes stay valid
// with the new owner. The moved-from document has no Value left and must not be asked for one.
JsonDocument::JsonDocument(JsonDocument&&) noexcept = default;
JsonDocument& JsonDocument::operator=(JsonDocument&&) noexcept = default;

bool JsonDocument::holdsNothing(std::string_view text) { return text.find_first_not_of(" \t\r\n") == std::string_view::npos; }

JsonDocument JsonDocument::parse(std::string_view text) {
  // Allocated even for blank text, because hasValue and root dereference m_value without a check.
  auto value = std::make_unique<Value>();
  if (holdsNothing(text)) return JsonDocument(std::move(value));
  try {
    value->root = json::parse(text);
  } catch (const json::exception& e) {
    throw JsonReadError(std::string("not JSON: ") + e.what());
  }
  return JsonDocument(std::move(value));
}

bool JsonDocument::hasValue() const { return m_value->root.has_value() && !m_value->root->is_null(); }

JsonNode JsonDocument::root() const {
  // Only blank text throws; for the literal null, hasValue is false but root still gives a node of
  // kind Null.
  if (!m_value->root) throw JsonReadError("the text holds no value");
  return JsonNode(&*m_value->root);
}

}  // namespace platform
