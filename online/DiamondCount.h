#pragma once
// The diamonds the player owns, as this device keeps them. Every pickup, spend and reward changes
// the stored "DIAMOND" at once (written to the prefs file, and held in the outbox until the service
// acknowledges it), shows it and queues an upload of it, so a count changed while the service is
// away or slow is neither lost nor spent twice, also across a relaunch.
//
// A reply of the service that carries a count still becomes the stored count, unless the device
// changed the count after that reply's request went out: the newer count then stays, and the
// upload that its change queued, which runs after the reply, sends it again.
#include <cstdint>

#include "tasks/Event.h"

class DiamondCount {
 public:
  using ChangedEventHandler = HTTPTaskQueue::Event<int /*count*/>;

  DiamondCount() = delete;

  // Raised with the device's new count once it is stored, before its upload is queued; the UI
  // shows it from here.
  static ChangedEventHandler& Changed();

  // The stored count, 0 when none is stored.
  static int Stored();

  // The device's new count: stored and written to disk, announced (Changed), and queued for upload.
  static void Change(int count);

  // Where the device's changes stand now; a job takes it when its request leaves (or, for an
  // upload, when its change is made) and hands it back with the count its reply carries.
  static std::uint64_t Mark();

  // The count a reply of the service carries, for a request made at `mark`: stored (not yet
  // written to disk: the job flushes with its other keys) unless the device has changed the count
  // since. Returns whether it was taken.
  static bool FromService(int count, std::uint64_t mark);
  // The count of the record read at launch, for a read queued at `mark`: as FromService, except
  // that a count the outbox still holds (changed on the device, not acknowledged) stays.
  static bool FromRecord(int count, std::uint64_t mark);
};
