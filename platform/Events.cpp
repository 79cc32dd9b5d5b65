/*
 * Writes game events as lines of JSON to a file, to a string in memory, or to both. A caller
 * builds an EventRecord, chains members onto it and hands it to Events::emit, which adds the tick
 * and the line end. The file, the keep flag and the kept text sit in one shared state, and while
 * neither target is on, members are not even formatted.
 */
#include "platform/Events.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/Engine.h"

namespace platform {
namespace {

struct EventState {
  std::FILE* file = nullptr;
  bool keep = false;
  std::string memory;
};

EventState& state() {
  static EventState s;
  return s;
}

std::string formatNumber(double v) {
  // JSON has no NaN or infinity.
  if (!std::isfinite(v)) return "null";
  char buf[64];
  // Shortest text that reads back as the same single-precision value the game computed.
  const float f = static_cast<float>(v);
  // Nine digits are enough for any float; 0.1f widened to double already matches at one digit and
  // gives "0.1".
  for (int precision = 1; precision <= 9; ++precision) {
    std::snprintf(buf, sizeof buf, "%.*g", precision, v);
    if (static_cast<float>(std::strtod(buf, nullptr)) == f) break;
  }
  return buf;
}

}  // namespace

std::string jsonQuote(std::string_view text) {
  std::string out = "\"";
  // Unsigned, since a signed char would make UTF-8 bytes negative and send them into the
  // control-character branch.
  for (const unsigned char ch : text) {
    switch (ch) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (ch < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04X", ch);
          out += buf;
        } else {
          out += static_cast<char>(ch);
        }
    }
  }
  out += '"';
  return out;
}

// While no one records events (no --events, no test keeping them) a record stays empty: it is
// made on every landing and request, and building its text would cost allocations for nothing.
EventRecord::EventRecord(std::string_view event) : m_recorded(Events::enabled()) {
  if (m_recorded) m_event = event;
}

// Each member is appended in place: no temporary text per member.
EventRecord& EventRecord::member(std::string_view key, std::string_view valueText) {
  // The leading comma is right for the first member too, because emit puts tick and event before
  // it.
  m_members.append(",").append(jsonQuote(key)).append(":").append(valueText);
  return *this;
}

EventRecord& EventRecord::str(std::string_view key, std::string_view value) {
  return m_recorded ? member(key, jsonQuote(value)) : *this;
}

EventRecord& EventRecord::num(std::string_view key, double value) {
  return m_recorded ? member(key, formatNumber(value)) : *this;
}

EventRecord& EventRecord::integer(std::string_view key, std::int64_t value) {
  return m_recorded ? member(key, std::to_string(value)) : *this;
}

EventRecord& EventRecord::boolean(std::string_view key, bool value) {
  return m_recorded ? member(key, value ? "true" : "false") : *this;
}

bool Events::open(const std::string& path) {
  close();
  state().file = std::fopen(path.c_str(), "w");
  return state().file != nullptr;
}

void Events::close() {
  if (state().file) std::fclose(state().file);
  state().file = nullptr;
}

bool Events::enabled() { return state().file || state().keep; }

void Events::emit(const EventRecord& record) {
  auto& s = state();
  if (!s.file && !s.keep) return;
  const std::uint64_t tick = Engine::exists() ? Engine::current().tickCount() : 0;
  std::string line = "{\"tick\":" + std::to_string(tick) + ",\"event\":" + jsonQuote(record.event()) + record.members() + "}\n";
  if (s.file) {
    std::fwrite(line.data(), 1, line.size(), s.file);
    // Flushed after each line, so lines already emitted survive a crash of the game.
    std::fflush(s.file);
  }
  if (s.keep) s.memory += line;
}

void Events::keepInMemory(bool keep) {
  state().keep = keep;
  // Cleared on switching off as well, so memory() has to be read before that.
  state().memory.clear();
}

const std::string& Events::memory() { return state().memory; }

}  // namespace platform
