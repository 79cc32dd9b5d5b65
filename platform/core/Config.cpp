/*
 * Reads settings from TOML text into a flat map of dotted keys to strings, and lets environment
 * variables override them. The typed getters go through raw, which asks the environment first and
 * the map second, and parse the text on each call, so both sources obey the same rules. A missing
 * key gives the caller's fallback, while a malformed value throws ConfigError. One process-wide
 * configuration is kept here for current, setCurrent and swapCurrent.
 */
#include "platform/core/Config.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <toml++/toml.h>

// POSIX leaves it to the program to declare this list of the process's variables.
extern char** environ;

namespace platform {
namespace {

// Joins nested table names with dots: fill_rate = 0.5 under [ads] is stored as "ads.fill_rate"
// with the text "0.5" and the type 'f'. Arrays and dates are refused.
void flatten(const toml::table& table, const std::string& prefix, std::map<std::string, std::string>& values,
             std::map<std::string, char>& types) {
  for (const auto& [k, node] : table) {
    const std::string key = prefix.empty() ? std::string(k.str()) : prefix + "." + std::string(k.str());
    if (const auto* sub = node.as_table()) {
      flatten(*sub, key, values, types);
    } else if (const auto* s = node.as_string()) {
      values[key] = s->get();
      types[key] = 's';
    } else if (const auto* i = node.as_integer()) {
      values[key] = std::to_string(i->get());
      types[key] = 'i';
    } else if (const auto* f = node.as_floating_point()) {
      std::ostringstream os;
      // 17 significant digits are enough for a double to read back as exactly the same value.
      os.precision(17);
      os << f->get();
      values[key] = os.str();
      types[key] = 'f';
    } else if (const auto* b = node.as_boolean()) {
      values[key] = b->get() ? "true" : "false";
      types[key] = 'b';
    } else {
      throw ConfigError("configuration key '" + key + "' has a type that is not supported");
    }
  }
}

Config* g_current = nullptr;

}  // namespace

Config Config::fromText(const std::string& text, std::string envPrefix) {
  Config c;
  c.m_prefix = std::move(envPrefix);
  try {
    const toml::table table = toml::parse(text);
    flatten(table, "", c.m_values, c.m_types);
  } catch (const toml::parse_error& e) {
    std::ostringstream os;
    os << "not valid TOML: " << e.description() << " (line " << e.source().begin.line << ")";
    throw ConfigError(os.str());
  }
  return c;
}

Config Config::load(const std::string& path, std::string envPrefix) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw ConfigError("cannot read configuration file '" + path + "'");
  std::ostringstream os;
  os << in.rdbuf();
  try {
    return fromText(os.str(), std::move(envPrefix));
  } catch (const ConfigError& e) {
    // Adds the path to errors from fromText, which sees only the text.
    throw ConfigError("configuration file '" + path + "': " + e.what());
  }
}

Config Config::empty(std::string envPrefix) {
  Config c;
  c.m_prefix = std::move(envPrefix);
  return c;
}

// With the prefix "ORBIT_HOP_", the key "ads.fill_rate" is looked up as ORBIT_HOP_ads_fill_rate;
// letter case is kept. A variable that is set but empty still overrides the file, and the number
// getters then reject it.
std::optional<std::string> Config::raw(const std::string& key) const {
  // The variable's name is made on the stack: settings are read in play (each request reads the
  // service address), and a name longer than the short-string buffer would cost an allocation.
  char stackName[128];
  std::string longName;
  const char* envName = stackName;
  // Strictly less, to leave room for the terminator: names of up to 127 characters fit.
  if (m_prefix.size() + key.size() < sizeof stackName) {
    char* end = std::copy(m_prefix.begin(), m_prefix.end(), stackName);
    end = std::copy(key.begin(), key.end(), end);
    *end = '\0';
    std::replace(stackName, end, '.', '_');
  } else {
    longName = m_prefix + key;
    std::replace(longName.begin(), longName.end(), '.', '_');
    envName = longName.c_str();
  }
  if (const char* env = std::getenv(envName)) return std::string(env);
  const auto it = m_values.find(key);
  if (it == m_values.end()) return std::nullopt;
  return it->second;
}

bool Config::has(const std::string& key) const { return raw(key).has_value(); }

// Checks only the keys from the file; unknownEnvironment covers the variables.
std::vector<std::string> Config::unknownKeys(const std::vector<std::string>& known) const {
  std::vector<std::string> unknown;
  for (const auto& entry : m_values)
    if (std::find(known.begin(), known.end(), entry.first) == known.end()) unknown.push_back(entry.first);
  return unknown;
}

std::vector<std::string> Config::unknownEnvironment(const std::vector<std::string>& known) const {
  std::vector<std::string> names;
  // The known keys are turned into variable names, not the reverse, because an underscore in a
  // name may stand for a dot or for itself.
  for (const auto& key : known) {
    std::string name = m_prefix + key;
    std::replace(name.begin(), name.end(), '.', '_');
    names.push_back(std::move(name));
  }
  std::vector<std::string> unknown;
  for (char** entry = environ; entry && *entry; ++entry) {
    const std::string_view variable(*entry);
    const std::string name(variable.substr(0, variable.find('=')));
    if (name.size() > m_prefix.size() && name.compare(0, m_prefix.size(), m_prefix) == 0 &&
        std::find(names.begin(), names.end(), name) == names.end())
      unknown.push_back(name);
  }
  // The environment has no set order; sorting makes the result repeatable.
  std::sort(unknown.begin(), unknown.end());
  return unknown;
}

std::optional<std::string> Config::string(const std::string& key) const { return raw(key); }

std::string Config::string(const std::string& key, const std::string& fallback) const {
  return raw(key).value_or(fallback);
}

std::int64_t Config::integer(const std::string& key, std::int64_t fallback) const {
  const auto v = raw(key);
  if (!v) return fallback;
  try {
    std::size_t used = 0;
    const long long n = std::stoll(*v, &used);
    // stoll stops at the first character it cannot use: "12abc" uses 2 of 5 and is refused. The
    // throw, like stoll's own for text out of range, becomes a ConfigError below.
    if (used != v->size()) throw std::invalid_argument(*v);
    return n;
  } catch (const std::exception&) {
    throw ConfigError("configuration key '" + key + "' must be an integer, not '" + *v + "'");
  }
}

// Whole numbers are accepted too, so "15" reads as 15.0.
double Config::number(const std::string& key, double fallback) const {
  const auto v = raw(key);
  if (!v) return fallback;
  try {
    std::size_t used = 0;
    const double n = std::stod(*v, &used);
    if (used != v->size()) throw std::invalid_argument(*v);
    return n;
  } catch (const std::exception&) {
    throw ConfigError("configuration key '" + key + "' must be a number, not '" + *v + "'");
  }
}

// Only these four spellings count; "True" or "yes" throws.
bool Config::boolean(const std::string& key, bool fallback) const {
  const auto v = raw(key);
  if (!v) return fallback;
  if (*v == "true" || *v == "1") return true;
  if (*v == "false" || *v == "0") return false;
  throw ConfigError("configuration key '" + key + "' must be true or false, not '" + *v + "'");
}

// Until a configuration is set, this gives an empty one that still reads ORBIT_HOP_ variables.
const Config& Config::current() {
  static const Config emptyConfig = Config::empty("ORBIT_HOP_");
  return g_current ? *g_current : emptyConfig;
}

namespace {
Config& heldConfig() {
  static Config held;
  return held;
}
}  // namespace

void Config::setCurrent(Config c) {
  // Assigns into the one held object, so references got from current after an earlier setCurrent
  // stay valid and see the new values.
  heldConfig() = std::move(c);
  g_current = &heldConfig();
}

// Afterwards other holds the previous configuration, so a second swap with it restores that. If
// none was set, a copy of the empty one is installed first, so its prefix is handed back too.
void Config::swapCurrent(Config& other) {
  if (!g_current) setCurrent(current());
  std::swap(heldConfig(), other);
}

}  // namespace platform
