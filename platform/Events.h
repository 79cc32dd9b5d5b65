#pragma once
// What happens in the game, one JSON object a line (--events FILE): always "tick" and "event",
// then the members the event carries, in the order they are added.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

class EventRecord {
 public:
  explicit EventRecord(std::string_view event);
  EventRecord& str(std::string_view key, std::string_view value);
  EventRecord& num(std::string_view key, double value);
  EventRecord& integer(std::string_view key, std::int64_t value);
  EventRecord& boolean(std::string_view key, bool value);
  const std::string& members() const { return m_members; }
  const std::string& event() const { return m_event; }

 private:
  EventRecord& member(std::string_view key, std::string_view valueText);

  bool m_recorded;
  std::string m_event;
  std::string m_members;
};

class Events {
 public:
  static bool open(const std::string& path);
  static void close();
  static bool enabled();
  static void emit(const EventRecord& record);
  // For tests: the lines written so far are also kept in memory when asked.
  static void keepInMemory(bool keep);
  static const std::string& memory();
};

// JSON string escaping for the event lines (UTF-8 passes through).
std::string jsonQuote(std::string_view text);

}  // namespace platform
