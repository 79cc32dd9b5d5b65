#include "app/Version.h"

namespace app {
const char* const kProgramName = "orbit-hop";
const char* const kVersion = ORBIT_VERSION;  // the project's version, from CMake
}  // namespace app
