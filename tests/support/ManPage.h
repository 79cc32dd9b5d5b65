#pragma once
// What a manual page (man(7) macros) lists, for tests that keep it in step with the program:
// the options of its OPTIONS section and the keys of its CONFIGURATION section, each the bold words
// of an entry's tag line (".TP" then ".B x" or ".BR x ", " y").
#include <set>
#include <string>

namespace testsupport {

struct ManPage {
  std::set<std::string> options;
  std::set<std::string> keys;

  // Throws std::runtime_error when the file cannot be read.
  static ManPage read(const std::string& path);
  // The options a --help text names: the words that start with "-" after a blank, "[", "|" or ",".
  static std::set<std::string> optionsOf(const std::string& helpText);
};

}  // namespace testsupport
