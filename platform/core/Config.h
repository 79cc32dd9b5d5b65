#pragma once
// Configuration: one TOML file, every key overridable by an environment variable made of a prefix
// and the key as written (a key inside a table as TABLE_KEY, e.g. ORBIT_HOP_ads_fill_rate).
#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace platform {

class ConfigError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Config {
 public:
  Config() = default;
  // Throws ConfigError for a file that cannot be read or is not valid TOML.
  static Config load(const std::string& path, std::string envPrefix);
  static Config fromText(const std::string& toml, std::string envPrefix);
  static Config empty(std::string envPrefix);

  // Keys as "name" or "table.name". Values of the wrong type throw ConfigError naming the key.
  std::optional<std::string> string(const std::string& key) const;
  std::string string(const std::string& key, const std::string& fallback) const;
  std::int64_t integer(const std::string& key, std::int64_t fallback) const;
  double number(const std::string& key, double fallback) const;
  bool boolean(const std::string& key, bool fallback) const;
  bool has(const std::string& key) const;
  // The file's keys that are not among these, so that a misspelt key is reported, not ignored.
  std::vector<std::string> unknownKeys(const std::vector<std::string>& known) const;
  // The environment's variables that start with the prefix but name none of these keys (a key's
  // variable is the prefix and the key as written, "." as "_"): ORBIT_HOP_CLOUD_PORT for "port".
  std::vector<std::string> unknownEnvironment(const std::vector<std::string>& known) const;

  // The game's configuration, for the code that reads settings by name.
  static const Config& current();
  static void setCurrent(Config c);
  // Exchanges the current configuration with other (a second world's, while it runs).
  static void swapCurrent(Config& other);

 private:
  std::optional<std::string> raw(const std::string& key) const;
  std::string m_prefix;
  std::map<std::string, std::string> m_values;  // flattened, every value as its text
  std::map<std::string, char> m_types;          // 's', 'i', 'f', 'b'
};

}  // namespace platform
