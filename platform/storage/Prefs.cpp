/*
 * Holds the preferences in a map and saves them as a small text file. The constructor parses the
 * file into m_values, the setters change the map and raise m_dirty, and a flush turns the whole
 * map into text again. flush writes on the calling thread, while flushSoon passes a snapshot to a
 * PrefsWriter created on first use; from then on flush goes through that writer too, which keeps
 * the two kinds of write in order. Each write ends in writeFileAtomically. The map and m_dirty
 * have no lock, so calls on one store must not overlap between threads.
 */
#include "platform/storage/Prefs.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>

#include "platform/core/Log.h"
#include "platform/storage/PrefsWriter.h"

#ifdef __EMSCRIPTEN__
// web/library.js: copies the prefs folder into the browser's IndexedDB, one copy at a time.
extern "C" void orbit_persist(void);
#endif

namespace platform {
namespace {

constexpr const char* kHeader = "orbit-hop-prefs 1";
Prefs* g_current = nullptr;

// Appends s to out, escaped.
void appendEscaped(std::string& out, const std::string& s) {
  // A space ends the key, a newline ends the record and '%' starts an escape, so none may appear
  // raw: "a b%" becomes "a%20b%25". The unsigned type matters: as negative chars, the bytes of
  // UTF-8 text would pass the < 0x20 test and be escaped.
  for (const unsigned char ch : s) {
    if (ch < 0x20 || ch == '%' || ch == ' ' || ch == 0x7f) {
      char buf[4];
      std::snprintf(buf, sizeof buf, "%%%02X", ch);
      out += buf;
    } else {
      out += static_cast<char>(ch);
    }
  }
}

// Reverses appendEscaped. On false, out holds only the part decoded so far and must not be used.
bool unescape(const std::string& s, std::string& out) {
  out.clear();
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '%') {
      out += s[i];
      continue;
    }
    if (i + 2 >= s.size()) return false;
    const std::string hex = s.substr(i + 1, 2);
    char* end = nullptr;
    const long v = std::strtol(hex.c_str(), &end, 16);
    // strtol stops at the first character that is no hex digit, so the end pointer rejects "%4G".
    if (hex.size() != 2 || end != hex.c_str() + 2) return false;
    out += static_cast<char>(v);
    i += 2;
  }
  return true;
}

bool writeAll(int fd, const std::string& data) {
  std::size_t done = 0;
  while (done < data.size()) {
    // write may take fewer bytes than asked, so the loop continues from what was taken; an
    // interrupted call is repeated.
    const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

std::string folderOf(const std::string& path) {
  // "/data/prefs" gives "/data", "/prefs" gives "/", and "prefs" gives ".".
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

std::string temporaryNameFor(const std::string& path) {
  // The process id keeps two running processes from writing into the same temporary file.
  return path + ".tmp." + std::to_string(::getpid());
}

bool writeFileAtomically(const std::string& path, const std::string& contents, std::string* error) {
  return writeFileAtomically(path, folderOf(path), temporaryNameFor(path), contents, error);
}

bool writeFileAtomically(const std::string& path, const std::string& dir, const std::string& temp,
                         const std::string& contents, std::string* error) {
  if (dir != "." && ::access(dir.c_str(), F_OK) != 0) {
    std::error_code ec;
    // The error is dropped here because a folder that could not be made lets the open below fail,
    // and that is reported.
    std::filesystem::create_directories(dir, ec);
  }
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) {
    if (error) *error = "cannot create " + temp + ": " + std::strerror(errno);
    return false;
  }
  // The data must be synced before the rename; otherwise a crash could leave the final name on a
  // file whose contents never reached the disk.
  const bool ok = writeAll(fd, contents) && ::fsync(fd) == 0;
  // close and unlink may change errno, so the cause is kept for the message.
  const int savedErrno = errno;
  ::close(fd);
  if (!ok) {
    ::unlink(temp.c_str());
    if (error) *error = "cannot write " + temp + ": " + std::strerror(savedErrno);
    return false;
  }
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    if (error) *error = "cannot replace " + path + ": " + std::strerror(errno);
    ::unlink(temp.c_str());
    return false;
  }
  // The rename itself is durable only once the folder is synced.
  const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
#ifdef __EMSCRIPTEN__
  // In the browser the file is in memory until the folder is copied into IndexedDB, which the
  // page mounted where XDG_DATA_HOME points; the copy finishes on its own.
  orbit_persist();
#endif
  return true;
}

// One int WINDOW_W of 567 gives three lines: "orbit-hop-prefs 1", "i WINDOW_W 567" and "end 1".
// The map is sorted, so equal values give equal text.
std::string Prefs::serialise(const std::map<std::string, Value>& values) {
  // Appended piece by piece into one string: a flush in play (a diamond picked up) makes no
  // temporary strings.
  std::string out;
  out.reserve(256);
  out += kHeader;
  out += '\n';
  for (const auto& [key, value] : values) {
    const auto* i = std::get_if<int>(&value);
    out += i ? "i " : "s ";
    appendEscaped(out, key);
    out += ' ';
    if (i)
      out += std::to_string(*i);
    else
      appendEscaped(out, std::get<std::string>(value));
    out += '\n';
  }
  out += "end ";
  out += std::to_string(values.size());
  out += '\n';
  return out;
}

// Accepts a file only as a whole: one bad record refuses it all. On false, out may hold the
// records read before the fault, so the caller has to clear it.
bool Prefs::parse(const std::string& text, std::map<std::string, Value>& out) {
  out.clear();
  std::istringstream in(text);
  std::string line;
  if (!std::getline(in, line) || line != kHeader) return false;
  while (std::getline(in, line)) {
    if (line.rfind("end ", 0) == 0) {
      // The end line carries the count, so a file cut short is told from a complete one.
      std::string rest;
      if (std::getline(in, rest) && !rest.empty()) return false;
      // A repeated key takes one place in the map, so two records of the same key before "end 2"
      // count as 1 and the file is refused.
      return line.substr(4) == std::to_string(out.size());
    }
    if (line.size() < 4 || line[1] != ' ') return false;
    // The search starts after the type letter and its space. Spaces within a key are escaped, so
    // the first one found ends the key.
    const auto space = line.find(' ', 2);
    if (space == std::string::npos) return false;
    std::string key, value;
    if (!unescape(line.substr(2, space - 2), key) || !unescape(line.substr(space + 1), value)) return false;
    if (line[0] == 'i') {
      try {
        std::size_t used = 0;
        const long long n = std::stoll(value, &used);
        // stoll stops quietly at trailing text, so used rejects "12abc"; the range test keeps the
        // cast to int from changing the value.
        if (used != value.size() || n < INT32_MIN || n > INT32_MAX) return false;
        out[key] = static_cast<int>(n);
      } catch (const std::exception&) {
        return false;
      }
    } else if (line[0] == 's') {
      out[key] = value;
    } else {
      return false;
    }
  }
  // The text ran out before an end line, so it was cut short.
  return false;
}

// Defined here, where PrefsWriter is a complete type, as the unique_ptr member needs. Destroying
// the writer finishes its queue, but changes that are still only marked m_dirty are not written:
// flush first.
Prefs::~Prefs() = default;
Prefs::Prefs(Prefs&&) noexcept = default;
Prefs& Prefs::operator=(Prefs&&) noexcept = default;

Prefs::Prefs(std::string path) : m_path(std::move(path)) {
  std::ifstream in(m_path, std::ios::binary);
  if (!in) return;  // first launch: no file yet
  std::ostringstream os;
  os << in.rdbuf();
  if (parse(os.str(), m_values)) return;
  m_values.clear();
  const auto stamp = std::chrono::duration_cast<std::chrono::seconds>(
                         std::chrono::system_clock::now().time_since_epoch()).count();
  // Moved away so that the next flush does not overwrite the damaged data; the time in the name
  // tells several such files apart.
  const std::string aside = m_path + ".damaged-" + std::to_string(stamp);
  std::error_code ec;
  std::filesystem::rename(m_path, aside, ec);
  Log::warning("preferences file " + m_path + " is damaged; kept it as " + aside + " and started from defaults");
}

std::string Prefs::defaultPath() {
  namespace fs = std::filesystem;
  fs::path base;
  // A relative XDG_DATA_HOME is ignored, as it would make the file depend on the working
  // directory.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/')
    base = xdg;
  else if (const char* home = std::getenv("HOME"); home && *home)
    base = fs::path(home) / ".local" / "share";
  else
    base = fs::temp_directory_path();
  return (base / "orbit-hop" / "prefs").string();
}

std::string Prefs::getString(const std::string& key, const std::string& fallback) const {
  const auto it = m_values.find(key);
  if (it == m_values.end()) return fallback;
  // A key stored with the other type reads as missing: no conversion is made, and getInt does the
  // same.
  const auto* s = std::get_if<std::string>(&it->second);
  return s ? *s : fallback;
}

int Prefs::getInt(const std::string& key, int fallback) const {
  const auto it = m_values.find(key);
  if (it == m_values.end()) return fallback;
  const auto* i = std::get_if<int>(&it->second);
  return i ? *i : fallback;
}

void Prefs::setString(const std::string& key, const std::string& value) {
  m_values[key] = value;
  m_dirty = true;
}

void Prefs::setInt(const std::string& key, int value) {
  m_values[key] = value;
  m_dirty = true;
}

void Prefs::remove(const std::string& key) {
  if (m_values.erase(key) != 0) m_dirty = true;
}

bool Prefs::flush() {
  if (m_writer) {
    // A failed write of the writer thread is tried again here.
    if (!m_dirty && m_writer->allWritten()) return true;
    // After a failure m_dirty stays set, so the next flush tries again.
    m_dirty = !m_writer->writeNow(serialise(m_values));
    return !m_dirty;
  }
  if (!m_dirty) return true;
  std::string error;
  if (!writeFileAtomically(m_path, serialise(m_values), &error)) {
    Log::warning("preferences not saved: " + error);
    return false;
  }
  m_dirty = false;
  return true;
}

void Prefs::flushSoon() {
  if (!m_dirty) return;
#ifdef __EMSCRIPTEN__
  // The web build runs without threads, and its file system is memory the page copies out itself:
  // written here, the write costs no fsync on the tick.
  flush();
  return;
#endif
  if (!m_writer) m_writer = std::make_unique<PrefsWriter>(m_path);
  std::string contents = serialise(m_values);
  m_writer->post(contents);
  // Cleared at the hand-over, not once the data is on disk; that is why flush also asks
  // allWritten().
  m_dirty = false;
}

bool Prefs::waitForWrites(std::chrono::milliseconds timeout) const {
  // With no writer nothing was handed over, so this is true even while unsaved changes exist.
  return !m_writer || m_writer->waitForWrites(timeout);
}

Prefs& Prefs::current() {
  if (!g_current) {
    // The default file is opened only when the store is asked for while none is set.
    static Prefs fallback(defaultPath());
    g_current = &fallback;
  }
  return *g_current;
}

// The pointer is not owned: the store must outlive its use here, and null brings current() back to
// the default store.
void Prefs::setCurrent(Prefs* p) { g_current = p; }

Prefs* Prefs::swapCurrent(Prefs* p) { return std::exchange(g_current, p); }

}  // namespace platform
