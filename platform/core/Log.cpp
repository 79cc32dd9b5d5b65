#include "platform/core/Log.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <mutex>
#include <vector>

#include "platform/core/LocalZone.h"

namespace platform {
namespace {

struct LogState {
  std::mutex mutex;
  std::ofstream file;
  bool quiet = false;
  bool journal = Log::isJournalStream(std::getenv("JOURNAL_STREAM"), 2);
  int nextId = 1;
  std::vector<std::pair<int, Log::Listener>> listeners;
  std::string line;  // reused: a log line costs no allocation once lines of its length were written
  std::string journalLine;  // the same for the journal's form
  // Whether a line would reach anyone (stderr, the file, a listener); kept under the mutex, read
  // without it, so that a line no one reads (quiet play) takes no lock.
  std::atomic<bool> read{true};
  void noteReaders() { read.store(!quiet || file.is_open() || !listeners.empty(), std::memory_order_relaxed); }
};

LogState& state() {
  static LogState s;
  return s;
}

// Local time as "YYYY-MM-DD HH:MM:SS.mmm", appended to out.
void appendTimestamp(std::string& out) {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const std::time_t secs = system_clock::to_time_t(now);
  const auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
  // The UTC time shifted by the zone's offset reads as local time, without a zone look-up.
  const std::time_t shifted = secs + LocalZone::offsetSeconds(secs);
  std::tm local{};
  gmtime_r(&shifted, &local);
  char buf[40];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &local);
  char stamp[48];
  const int n = std::snprintf(stamp, sizeof stamp, "%s.%03d", buf, static_cast<int>(ms));
  if (n > 0) out.append(stamp, std::min(static_cast<std::size_t>(n), sizeof stamp - 1));
}

const char* levelWord(LogLevel level) {
  switch (level) {
    case LogLevel::Info: return " INFO  ";
    case LogLevel::Warning: return " WARN  ";
    case LogLevel::Error: return " ERROR ";
  }
  return " ";
}

// syslog's priorities, as sd-daemon(3) reads them at the start of a line.
const char* journalPrefix(LogLevel level) {
  switch (level) {
    case LogLevel::Info: return "<6>";
    case LogLevel::Warning: return "<4>";
    case LogLevel::Error: return "<3>";
  }
  return "<6>";
}

}  // namespace

bool Log::isJournalStream(const char* journalStream, int fd) {
  if (!journalStream) return false;
  unsigned long long device = 0;
  unsigned long long inode = 0;
  char rest = 0;
  if (std::sscanf(journalStream, "%llu:%llu%c", &device, &inode, &rest) != 2) return false;
  struct stat st {};
  if (fstat(fd, &st) != 0) return false;
  return static_cast<unsigned long long>(st.st_dev) == device && static_cast<unsigned long long>(st.st_ino) == inode;
}

std::string Log::Excerpt(std::string_view text) {
  if (text.size() <= ExcerptBytes) return std::string(text);
  std::size_t cut = ExcerptBytes;
  // Back off continuation bytes (10xxxxxx) to the start of the character that the cut would split.
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return std::string(text.substr(0, cut)) + "... (" + std::to_string(text.size()) + " bytes in all)";
}

void Log::info(std::string_view text) { write(LogLevel::Info, text); }
void Log::info(std::string_view text, std::string_view more) { write(LogLevel::Info, text, more); }
void Log::warning(std::string_view text) { write(LogLevel::Warning, text); }
void Log::error(std::string_view text) { write(LogLevel::Error, text); }

void Log::write(LogLevel level, std::string_view text) { write(level, text, {}); }

void Log::write(LogLevel level, std::string_view text, std::string_view more) {
  auto& s = state();
  if (!s.read.load(std::memory_order_relaxed)) return;
  std::vector<Listener> listeners;
  bool joined = false;
  std::string whole;
  {
    std::lock_guard lock(s.mutex);
    if (s.quiet && !s.file.is_open() && s.listeners.empty()) return;  // no one to read the line
    std::string& line = s.line;
    line.clear();
    appendTimestamp(line);
    line += levelWord(level);
    line.append(text);
    line.append(more);
    line += '\n';
    if (!s.quiet && s.journal) {
      std::string& j = s.journalLine;
      j.assign(journalPrefix(level));
      j.append(text);
      j.append(more);
      j += '\n';
      std::fwrite(j.data(), 1, j.size(), stderr);
    } else if (!s.quiet) {
      std::fwrite(line.data(), 1, line.size(), stderr);
    }
    if (s.file.is_open()) {
      s.file << line;
      s.file.flush();
    }
    for (const auto& [id, l] : s.listeners) listeners.push_back(l);
    // Listeners get the text in one piece, as it went into the line.
    if (!listeners.empty() && !more.empty()) {
      const std::size_t start = line.size() - 1 - more.size() - text.size();
      whole.assign(line, start, text.size() + more.size());
      joined = true;
    }
  }
  // Listeners run outside the lock so that they may log themselves.
  for (const auto& l : listeners) l(level, joined ? std::string_view(whole) : text);
}

bool Log::openFile(const std::string& path) {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  s.file.close();
  s.file.open(path, std::ios::app);
  s.noteReaders();
  return s.file.is_open();
}

void Log::setQuiet(bool quiet) {
  std::lock_guard lock(state().mutex);
  state().quiet = quiet;
  state().noteReaders();
}

int Log::addListener(Listener listener) {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  const int id = s.nextId++;
  s.listeners.emplace_back(id, std::move(listener));
  s.noteReaders();
  return id;
}

void Log::removeListener(int id) {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  std::erase_if(s.listeners, [id](const auto& e) { return e.first == id; });
  s.noteReaders();
}

}  // namespace platform
