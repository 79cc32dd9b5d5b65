#pragma once
// Writing one string field of a wire record: the text, or null when absent.
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/JsonWriter.h"

inline void WriteField(platform::JsonWriter& out, std::string_view name, const std::optional<std::string>& field) {
  out.key(name);
  if (field)
    out.value(*field);
  else
    out.null();
}
