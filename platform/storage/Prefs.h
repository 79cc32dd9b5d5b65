#pragma once
// The preference store: string and int values by key, kept in a file in the user's data directory.
// Written atomically (temp file, fsync, rename) on flush and on orderly quit, or by the store's
// writer thread on flushSoon; a damaged file is kept aside and the game starts from defaults with a
// warning.
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <variant>

namespace platform {

class PrefsWriter;

class Prefs {
 public:
  // Loads the file if it exists.
  explicit Prefs(std::string path);
  // Waits for the writes handed to the writer thread: an orderly quit loses nothing.
  ~Prefs();
  Prefs(Prefs&&) noexcept;
  Prefs& operator=(Prefs&&) noexcept;
  static std::string defaultPath();

  std::string getString(const std::string& key, const std::string& fallback = "") const;
  int getInt(const std::string& key, int fallback = 0) const;
  void setString(const std::string& key, const std::string& value);
  void setInt(const std::string& key, int value);
  bool has(const std::string& key) const { return m_values.count(key) != 0; }
  // Drops the key, so a later read gives the fallback again; nothing happens to a missing key.
  void remove(const std::string& key);

  // Writes the file if anything changed since the last write. Returns false (and logs) on failure.
  // Writes on the calling thread: the file holds the current values when it returns true.
  bool flush();
  // Hands the current values to the writer thread, which writes them at once, and returns without
  // waiting: for a change made in play that must survive a crash moments later.
  void flushSoon();
  // Waits at most timeout for what flushSoon handed over; true when it is all on disk.
  bool waitForWrites(std::chrono::milliseconds timeout) const;
  const std::string& path() const { return m_path; }

  // The file format, exposed for tests.
  using Value = std::variant<std::string, int>;
  static std::string serialise(const std::map<std::string, Value>& values);
  static bool parse(const std::string& text, std::map<std::string, Value>& out);

  // The store of the running game.
  static Prefs& current();
  static void setCurrent(Prefs* p);
  // Makes p the store of the running game and returns the one before, null where none was set: unlike
  // current(), it never opens the default file.
  static Prefs* swapCurrent(Prefs* p);

 private:
  std::string m_path;
  std::map<std::string, Value> m_values;
  bool m_dirty = false;
  std::unique_ptr<PrefsWriter> m_writer;  // started by the first flushSoon
};

// Writes the file at path atomically: a temp file beside it, fsync, rename, fsync of the folder.
bool writeFileAtomically(const std::string& path, const std::string& contents, std::string* error);
// The same with the folder and the temporary file's name worked out once by the caller, so a write
// allocates nothing unless it fails.
bool writeFileAtomically(const std::string& path, const std::string& dir, const std::string& temp,
                         const std::string& contents, std::string* error);
// The folder that holds path ("." for a bare name).
std::string folderOf(const std::string& path);
// The temporary file beside path that an atomic write of path goes through.
std::string temporaryNameFor(const std::string& path);

}  // namespace platform
