/*
 * Turns the login body into JSON text, user name first and password second.
 */
#include "online/reqLogin.h"

#include "online/WireFields.h"

std::string ToJson(const reqLogin& body) {
  platform::JsonWriter out;
  out.beginObject();
  WriteField(out, "username", body.username);
  WriteField(out, "password", body.password);
  out.endObject();
  return out.text();
}
