#pragma once
// The log: information and warning lines with a timestamp, to stderr and optionally to a file.
#include <functional>
#include <string>
#include <string_view>

namespace platform {

enum class LogLevel { Info, Warning };

class Log {
 public:
  static void info(std::string_view text);
  // The line of text followed by more, joined without a copy of its own (a fixed text and a reply).
  static void info(std::string_view text, std::string_view more);
  static void warning(std::string_view text);
  static void write(LogLevel level, std::string_view text);
  static void write(LogLevel level, std::string_view text, std::string_view more);

  // Also write to this file (appending). Returns false if it cannot be opened.
  static bool openFile(const std::string& path);
  static void setQuiet(bool quiet);  // no stderr (the file and listeners still get every line)

  // Tests listen to lines; returns an id for removal.
  using Listener = std::function<void(LogLevel, std::string_view)>;
  static int addListener(Listener listener);
  static void removeListener(int id);
};

}  // namespace platform
