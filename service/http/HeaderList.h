#pragma once
// Reply headers in the order they are sent.
#include <string>
#include <utility>
#include <vector>

namespace service {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

}  // namespace service
