/*
 * Turns the program's arguments into a ServiceCommand: a mode with the file, directory or admin
 * words it needs. One loop collects the options into locals, up to the word admin; the checks
 * after it decide which combinations make sense and pick the mode. A refusal is a CommandLineError
 * thrown before anything is returned, so a caller never gets a partly filled command. The usage
 * text is separate from the parser and has to be changed along with it.
 */
#include "service/setup/ServiceCommandLine.h"

#include <optional>

namespace service {

const char* serviceUsage() {
  return "usage: orbit-hop-cloud --config FILE   serve with the settings of FILE (TOML)\n"
         "       orbit-hop-cloud --config FILE --check-config   check FILE and the certificate and key it\n"
         "                       names, then exit: 0 good, 2 with the reason\n"
         "       orbit-hop-cloud --init-dev DIR  write a local development setup into DIR\n"
         "       orbit-hop-cloud --check-store FILE  the full integrity check of the SQLite database of FILE\n"
         "       orbit-hop-cloud --config FILE admin COMMAND   operator commands on the store, also while it\n"
         "                       serves: remove ID, set-score ID N, set-diamonds ID N, show ID, top N,\n"
         "                       backup FILE, prune-tokens, check (exit 1: no such record or a failure)\n"
         "       orbit-hop-cloud --help | -h | --version\n"
         "A value may also follow its option after '=' (--config=FILE). Every key of FILE can be\n"
         "overridden by the environment variable ORBIT_HOP_CLOUD_<key>, the key as written.\n"
         "Once it accepts connections it prints 'listening on https://ADDRESS:PORT/mcm/api' (and tells\n"
         "systemd it is ready); SIGTERM or SIGINT finish the requests in flight and stop it; SIGHUP loads the\n"
         "certificate and key again for new connections.\n"
         "Exit codes: 0 stopped in order; 1 a failure that may pass (the store unreachable, the address\n"
         "taken) or one while running; 2 a bad command line, configuration, certificate or store.\n";
}

ServiceCommand parseServiceCommandLine(const std::vector<std::string>& args) {
  std::optional<std::string> config;
  std::optional<std::string> initDev;
  std::optional<std::string> checkStore;
  bool checkConfig = false;
  bool help = false;
  bool version = false;
  std::optional<std::vector<std::string>> admin;

  for (std::size_t i = 0; i < args.size(); ++i) {
    // Everything after this word belongs to the admin command, dashes included, so the service's
    // own options must come before it. As the value of an option it does not get here: "--config
    // admin" names a file called admin.
    if (args[i] == "admin") {
      admin.emplace(args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end());
      break;
    }
    std::string option = args[i];
    std::optional<std::string> value;
    // Only the first '=' splits: --config=a=b gives the value a=b. A word with a single dash is
    // not split, so -h=1 ends as an unknown option.
    if (const auto eq = option.find('='); option.rfind("--", 0) == 0 && eq != std::string::npos) {
      value = option.substr(eq + 1);
      option.resize(eq);
    }
    // Giving a flag twice is accepted, unlike an option with a value.
    const auto flag = [&](bool& target) {
      if (value) throw CommandLineError(option + " takes no value");
      target = true;
    };
    // Takes the value after '=' or else the next word, moving i past it so that the loop does not
    // read it as an option. That word is taken whatever it looks like: "--config --help" names a
    // file called --help.
    const auto valued = [&](std::optional<std::string>& target, const char* what) {
      if (target) throw CommandLineError(option + " is given twice");
      if (!value) {
        if (i + 1 >= args.size()) throw CommandLineError(option + " wants " + what);
        value = args[++i];
      }
      if (value->empty()) throw CommandLineError(option + " wants " + what + ", not an empty word");
      target = *value;
    };
    if (option == "--config") {
      valued(config, "a FILE");
    } else if (option == "--init-dev") {
      valued(initDev, "a DIR");
    } else if (option == "--check-store") {
      valued(checkStore, "a FILE");
    } else if (option == "--check-config") {
      flag(checkConfig);
    } else if (option == "--help" || option == "-h") {
      flag(help);
    } else if (option == "--version") {
      flag(version);
    } else if (option.rfind('-', 0) == 0) {
      throw CommandLineError("unknown option '" + args[i] + "'");
    } else {
      throw CommandLineError("unexpected word '" + args[i] + "' (the operator's commands follow 'admin')");
    }
  }

  ServiceCommand c;
  if (help || version) {
    // Counts the words as given, so "--help --help" is refused as well.
    if (args.size() != 1) throw CommandLineError(std::string(help ? "--help" : "--version") + " stands alone");
    c.mode = help ? ServiceCommand::Mode::Help : ServiceCommand::Mode::Version;
    return c;
  }
  // Each of the three can be set once at most, so the sum tells how many different ones were
  // given; past the next two checks it is exactly 1.
  const int modes = (initDev ? 1 : 0) + (checkStore ? 1 : 0) + (config ? 1 : 0);
  if (modes == 0) {
    if (checkConfig) throw CommandLineError("--check-config wants --config FILE");
    if (admin) throw CommandLineError("admin wants --config FILE");
    throw CommandLineError("nothing to do: give --config FILE");
  }
  if (modes > 1) throw CommandLineError("--config, --init-dev and --check-store go one at a time");
  if (initDev || checkStore) {
    if (checkConfig || admin)
      throw CommandLineError(std::string(checkConfig ? "--check-config" : "admin") + " goes with --config FILE");
    c.mode = initDev ? ServiceCommand::Mode::InitDev : ServiceCommand::Mode::CheckStore;
    c.path = initDev ? *initDev : *checkStore;
    return c;
  }
  // With one of the three given and the other two ruled out above, config must hold a value here.
  c.configFile = *config;
  if (checkConfig && admin) throw CommandLineError("--check-config and admin go one at a time");
  if (admin) {
    c.mode = ServiceCommand::Mode::Admin;
    c.adminArgs = std::move(*admin);
  } else {
    c.mode = checkConfig ? ServiceCommand::Mode::CheckConfig : ServiceCommand::Mode::Serve;
  }
  return c;
}

}  // namespace service
