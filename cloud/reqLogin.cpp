/*
 * Turns the login fields into JSON text, writing null where one is absent.
 */
#include "cloud/reqLogin.h"

#include "cloud/WireFields.h"

std::string ToJson(const reqLogin& body) {
  platform::JsonWriter out;
  out.beginObject();
  WriteField(out, "username", body.username);
  WriteField(out, "password", body.password);
  out.endObject();
  return out.text();
}
