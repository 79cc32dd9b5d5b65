/*
 * Keeps unacknowledged values as preference keys, where the presence of a key marks its value as
 * waiting. Holding sets keys and acknowledging removes them; a run takes two keys, which are
 * written and removed together.
 */
#include "online/Outbox.h"

#include "platform/storage/Prefs.h"

namespace {
platform::Prefs& prefs() { return platform::Prefs::current(); }

// A stored 0 is still a waiting value, which getInt's default alone could not tell from none.
std::optional<int> intAt(const char* key) {
  if (!prefs().has(key)) return std::nullopt;
  return prefs().getInt(key, 0);
}
}  // namespace

std::optional<int> Outbox::Best() { return intAt(kBestKey); }
std::optional<int> Outbox::Diamonds() { return intAt(kDiamondKey); }

bool Outbox::RunWaits() { return prefs().has(kRunKey); }

std::optional<Outbox::Run> Outbox::RunRecord() {
  if (!RunWaits()) return std::nullopt;
  return Run{prefs().getInt(kRunBestKey, 0), prefs().getString(kRunKey, "")};
}

void Outbox::HoldBest(int best, const std::optional<std::string>& run) {
  prefs().setInt(kBestKey, best);
  if (run) {
    prefs().setString(kRunKey, *run);
    prefs().setInt(kRunBestKey, best);
  } else {
    prefs().remove(kRunKey);
    prefs().remove(kRunBestKey);
  }
}

void Outbox::HoldBestOnly(int best) {
  const std::optional<int> waiting = Best();
  // With 40 waiting, 55 replaces it; with 60 waiting, 55 changes nothing.
  if (!waiting || *waiting < best) prefs().setInt(kBestKey, best);
}

bool Outbox::BestHeld(int best) {
  const std::optional<int> waiting = Best();
  // With 50 waiting, an acknowledged 40 leaves it, while 50 or 60 removes it.
  if (!waiting || *waiting > best) return false;
  prefs().remove(kBestKey);
  return true;
}

void Outbox::HoldDiamonds(int count) { prefs().setInt(kDiamondKey, count); }

bool Outbox::DiamondsAcknowledged() {
  if (!prefs().has(kDiamondKey)) return false;
  prefs().remove(kDiamondKey);
  return true;
}

bool Outbox::RunAcknowledged(int best) {
  const std::optional<Run> run = RunRecord();
  // If a run of 70 has replaced the run of 50, an acknowledgement for 50 must not remove it.
  if (!run || run->best != best) return false;
  prefs().remove(kRunKey);
  prefs().remove(kRunBestKey);
  return true;
}
