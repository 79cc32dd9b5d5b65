#pragma once
// The program's name and version, shown by --help and in the log.
namespace app {
extern const char* const kProgramName;
extern const char* const kVersion;
}  // namespace app
