/*
 * Writes the registration body as JSON by passing its fields in turn to WriteField.
 */
#include "online/ReqRegisterUser.h"

#include "cloud/WireFields.h"

std::string ToJson(const ReqRegisterUser& body) {
  platform::JsonWriter out;
  out.beginObject();
  WriteField(out, "username", body.username);
  WriteField(out, "password", body.password);
  WriteField(out, "email", body.email);
  out.endObject();
  return out.text();
}
