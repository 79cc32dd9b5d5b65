// The program's name and version, shown by --help and in the log.
namespace app {
const char* const kProgramName = "orbit-hop";
const char* const kVersion = "0.1.0";
}  // namespace app
