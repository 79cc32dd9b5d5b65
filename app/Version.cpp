#include "app/Version.h"

namespace app {
const char* const kProgramName = "orbit-hop";
const char* const kVersion = "0.1.0";
}  // namespace app
