#include "cloud/RecordId.h"

#include <algorithm>
#include <stdexcept>

namespace {
bool isTokenChar(char ch) {
  const auto c = static_cast<unsigned char>(ch);
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-' || c == '_';
}
}  // namespace

bool RecordId::IsPlainToken(std::string_view id) {
  return !id.empty() && id.size() <= MaxLength && std::ranges::all_of(id, isTokenChar);
}

const std::string& RecordId::FromReply(const std::string& id) {
  // The id itself stays out of the message: it may be anything, of any length.
  if (!IsPlainToken(id))
    throw std::runtime_error("the record id (" + std::to_string(id.size()) + " bytes) is not a plain token");
  return id;
}
