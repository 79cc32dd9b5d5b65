/*
 * Turns a run record into its text and back. Writing goes through appendMove and encodeWith,
 * whether the moves come from steps or from a text kept by the recorder. Reading consumes the text
 * from the front, checks each part before storing it, and throws RunRecordError at the first
 * fault, so a caller never gets a half-read record.
 */
#include "game/RunRecord.h"

#include <charconv>
#include <cstdio>

namespace {

bool knownMove(char c) { return c == 't' || c == 'd' || c == 'v' || c == 'r'; }

// A decimal number of at most ten digits at the front of text, which is advanced past it.
std::uint64_t number(std::string_view& text, int base, const char* what) {
  std::uint64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  // from_chars accepts no sign or leading space for an unsigned value and reports one too large
  // for 64 bits, so "t", "t-5" and an overflowing tick all end here.
  if (ec != std::errc() || end == text.data()) throw RunRecordError(std::string("the run record's ") + what + " is not a number");
  text.remove_prefix(static_cast<std::size_t>(end - text.data()));
  return value;
}

void expect(std::string_view& text, char c, const char* what) {
  if (text.empty() || text.front() != c) throw RunRecordError(std::string("the run record lacks ") + what);
  text.remove_prefix(1);
}

}  // namespace

std::string RunRecord::encode() const {
  std::string moves;
  // Six bytes allow for a letter and five digits; a longer tick merely makes the string grow.
  moves.reserve(steps.size() * 6);
  for (const Step& s : steps) appendMove(moves, s);
  return encodeWith(seed, lastTick, moves);
}

std::string RunRecord::encodeWith(std::uint64_t seed, std::uint32_t lastTick, std::string_view movesText) {
  char head[64];
  // The seed is padded with zeros because decode cuts exactly 16 characters. The head takes at
  // most 33 characters, well within the buffer.
  const int n = std::snprintf(head, sizeof head, "%s%016llx:%lu:", kPrefix, static_cast<unsigned long long>(seed),
                              static_cast<unsigned long>(lastTick));
  std::string out;
  out.reserve(static_cast<std::size_t>(n) + movesText.size());
  out.append(head, static_cast<std::size_t>(n));
  out.append(movesText);
  return out;
}

void RunRecord::appendMove(std::string& movesText, const Step& step) {
  // A 32-bit tick has at most ten digits, so the conversion cannot run out of room.
  char digits[12];
  const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, step.tick);
  movesText += static_cast<char>(step.move);
  movesText.append(digits, end);
}

RunRecord RunRecord::decode(std::string_view text) {
  if (text.size() > kMaxBytes) throw RunRecordError("the run record is longer than " + std::to_string(kMaxBytes) + " bytes");
  const std::string_view prefix = kPrefix;
  if (text.substr(0, prefix.size()) != prefix) throw RunRecordError("not a run record of this version");
  text.remove_prefix(prefix.size());
  RunRecord r;
  if (text.size() < 16) throw RunRecordError("the run record's seed is cut short");
  std::string_view seedText = text.substr(0, 16);
  r.seed = number(seedText, 16, "seed");
  // Digits left over mean parsing stopped early, as at the g in "12g4".
  if (!seedText.empty()) throw RunRecordError("the run record's seed is not 16 hex digits");
  text.remove_prefix(16);
  expect(text, ':', "the ':' after its seed");
  const std::uint64_t last = number(text, 10, "last tick");
  // Compared while still 64 bits wide; narrowed first, 4294967301 would wrap to 5 and pass.
  if (last > kMaxTicks) throw RunRecordError("the run record goes on past two hours of play");
  r.lastTick = static_cast<std::uint32_t>(last);
  expect(text, ':', "the ':' after its last tick");
  std::uint64_t previous = 0;
  while (!text.empty()) {
    const char c = text.front();
    if (!knownMove(c)) throw RunRecordError(std::string("the run record holds an unknown move '") + c + "'");
    text.remove_prefix(1);
    const std::uint64_t tick = number(text, 10, "move tick");
    // Equal ticks are allowed: "t40t40" passes, "t80t40" does not.
    if (tick < previous) throw RunRecordError("the run record's moves are out of order");
    if (tick > r.lastTick) throw RunRecordError("the run record has a move after its last tick");
    previous = tick;
    r.steps.push_back({static_cast<std::uint32_t>(tick), static_cast<Move>(c)});
  }
  return r;
}

RunRecord RunRecord::read(std::istream& in) {
  std::string text(kMaxBytes + 1, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  // A short read is the normal case, so the count of bytes read decides the length, not the
  // stream's state.
  text.resize(static_cast<std::size_t>(in.gcount()));
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return decode(text);
}
