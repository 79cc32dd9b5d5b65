/*
 * Converts the service's error object from and to JSON. Both directions use the same four member
 * names, so a renamed member must change in both.
 */
#include "cloud/Error.h"

#include "cloud/WireFields.h"

Error ReadError(const platform::JsonNode& object) {
  object.expect(platform::JsonNode::Kind::Object, "error");
  Error error;
  object.read("name", error.name);
  object.read("status", error.status);
  object.read("message", error.message);
  object.read("statusCode", error.statusCode);
  return error;
}

std::string ToJson(const Error& error) {
  platform::JsonWriter out;
  out.beginObject();
  // Absent strings are written as null, while the two numbers always appear, as 0 when never set.
  WriteField(out, "name", error.name);
  out.key("status").value(error.status);
  WriteField(out, "message", error.message);
  out.key("statusCode").value(error.statusCode);
  out.endObject();
  return out.text();
}
