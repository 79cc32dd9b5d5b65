#pragma once
// The log: information, warning and error lines, to stderr and optionally to a file. A line carries
// its time and level; on a stderr that is systemd's journal (JOURNAL_STREAM names it) it starts with
// its syslog priority instead ("<6>", "<4>", "<3>") and has no time, which the journal adds.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace platform {

enum class LogLevel { Info, Warning, Error };

class Log {
 public:
  static void info(std::string_view text);
  // The line of text followed by more, joined without a copy of its own (a fixed text and a reply).
  static void info(std::string_view text, std::string_view more);
  static void warning(std::string_view text);
  // What stops a program: the line it leaves before it exits.
  static void error(std::string_view text);
  static void write(LogLevel level, std::string_view text);
  static void write(LogLevel level, std::string_view text, std::string_view more);

  // What of an outside text (a reply, a name from one) goes into a line: the text itself when it
  // is short, else its first ExcerptBytes (never half a UTF-8 character) and its full length, so
  // that a huge reply cannot flood stderr and the log file.
  static constexpr std::size_t ExcerptBytes = 4096;
  static std::string Excerpt(std::string_view text);

  // Also write to this file (appending). Returns false if it cannot be opened.
  static bool openFile(const std::string& path);
  static void setQuiet(bool quiet);  // no stderr (the file and listeners still get every line)
  // Whether stderr's lines are written for the journal is found from JOURNAL_STREAM at the first line.
  // JOURNAL_STREAM ("DEVICE:INODE") names the stream the journal reads: is it this descriptor?
  static bool isJournalStream(const char* journalStream, int fd);

  // Tests listen to lines; returns an id for removal.
  using Listener = std::function<void(LogLevel, std::string_view)>;
  static int addListener(Listener listener);
  static void removeListener(int id);
};

}  // namespace platform
