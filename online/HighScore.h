#pragma once
// The best height the player has reached, as this device keeps it under "HIGHSCORE".
#include <optional>
#include <string>

class HighScore {
 public:
  HighScore() = delete;

  // The stored best, 0 when none is stored.
  static int Stored();

  // A run reached a new best: stored, held in the outbox with the encoded run that reached it (when
  // the game made one), written to disk within moments, and queued for upload.
  static void Raise(int best, const std::optional<std::string>& run = std::nullopt);
};
