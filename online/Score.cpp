/*
 * Builds the JSON text of a score update, one WriteField call per member.
 */
#include "online/Score.h"

#include "cloud/WireFields.h"

std::string ToJson(const Score& body) {
  platform::JsonWriter out;
  out.beginObject();
  WriteField(out, "score", body.score);
  WriteField(out, "_method", body._method);
  out.endObject();
  return out.text();
}
