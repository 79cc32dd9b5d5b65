#pragma once
// orbit-hop-cloud's command line: what one run is asked to do.
#include <stdexcept>
#include <string>
#include <vector>

namespace service {

// A command line that asks nothing sensible; the text names what was wrong, on one line.
class CommandLineError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct ServiceCommand {
  enum class Mode { Serve, CheckConfig, Admin, CheckStore, InitDev, Help, Version };
  Mode mode = Mode::Help;
  std::string configFile;               // --config: Serve, CheckConfig, Admin
  std::string path;                     // --check-store FILE, --init-dev DIR
  std::vector<std::string> adminArgs;   // the words after "admin"
};

// Options in any order, a value as the next word or after '=' (--config=FILE); the word "admin"
// ends the options and the rest are the command's. Throws CommandLineError.
ServiceCommand parseServiceCommandLine(const std::vector<std::string>& args);
const char* serviceUsage();

}  // namespace service
