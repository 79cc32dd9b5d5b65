#pragma once
// The preference store: string and int values by key, kept in a file in the user's data directory.
// Written atomically (temp file, fsync, rename) on flush and on orderly quit; a damaged file is
// kept aside and the game starts from defaults with a warning.
#include <cstdint>
#include <map>
#include <string>
#include <variant>

namespace platform {

class Prefs {
 public:
  // Loads the file if it exists.
  explicit Prefs(std::string path);
  static std::string defaultPath();

  std::string getString(const std::string& key, const std::string& fallback = "") const;
  int getInt(const std::string& key, int fallback = 0) const;
  void setString(const std::string& key, const std::string& value);
  void setInt(const std::string& key, int value);
  bool has(const std::string& key) const { return m_values.count(key) != 0; }

  // Writes the file if anything changed since the last write. Returns false (and logs) on failure.
  bool flush();
  const std::string& path() const { return m_path; }

  // The file format, exposed for tests.
  using Value = std::variant<std::string, int>;
  static std::string serialise(const std::map<std::string, Value>& values);
  static bool parse(const std::string& text, std::map<std::string, Value>& out);

  // The store of the running game.
  static Prefs& current();
  static void setCurrent(Prefs* p);

 private:
  std::string m_path;
  std::map<std::string, Value> m_values;
  bool m_dirty = false;
};

// Writes the file at path atomically: a temp file beside it, fsync, rename, fsync of the folder.
bool writeFileAtomically(const std::string& path, const std::string& contents, std::string* error);

}  // namespace platform
