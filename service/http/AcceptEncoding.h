#pragma once
// Accept-Encoding as a client sends it: "br, gzip;q=0.8, *;q=0". A coding is accepted when it is
// named with a weight above zero, or, not named, when "*" is.
#include <string_view>

namespace service {

bool acceptsEncoding(std::string_view acceptEncoding, std::string_view coding);

}  // namespace service
