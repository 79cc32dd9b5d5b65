#include "game/RunRecorder.h"

#include "platform/Engine.h"
#include "platform/Random.h"
#include "platform/core/Log.h"

void RunRecorder::started(std::optional<std::uint64_t> replaySeed) {
  if (m_open) return;
  m_open = true;
  m_record = RunRecord{};
  m_movesText.clear();
  // A generator nothing has drawn from yet keeps its stream; else the run gets a seed of its own.
  const auto fresh = platform::Random::freshSimulationSeed();
  m_record.seed = replaySeed ? *replaySeed : fresh ? *fresh : platform::Random::newRunSeed();
  platform::Random::seedSimulation(m_record.seed);
  m_startTick = platform::Engine::current().nextStepTick();
  m_bytes = m_record.encode().size() + 6;  // with room for the last tick's digits
}

std::uint64_t RunRecorder::relative(std::uint64_t gameTick) const {
  return gameTick >= m_startTick ? gameTick - m_startTick : 0;
}

std::uint32_t RunRecorder::tickNow() const {
  if (!m_open) return 0;
  return static_cast<std::uint32_t>(relative(platform::Engine::current().gameTickCount()));
}

void RunRecorder::moved(RunRecord::Move move) {
  if (!recording()) return;
  const std::uint64_t tick = relative(platform::Engine::current().nextStepTick());
  // A move of the last few ticks must fit as well as the ticks themselves: past the bound, stop.
  const std::size_t bytes = 1 + std::to_string(tick).size();
  if (tick > RunRecord::kMaxTicks || m_bytes + bytes > RunRecord::kMaxBytes) {
    m_full = true;
    platform::Log::info("run record: two hours of play or its size reached; later bests go without a record");
    return;
  }
  m_record.steps.push_back({static_cast<std::uint32_t>(tick), move});
  RunRecord::appendMove(m_movesText, m_record.steps.back());
  m_bytes += bytes;
}

std::string RunRecorder::encodedUpToNow() const {
  if (!recording()) return "";
  const std::uint64_t now = relative(platform::Engine::current().gameTickCount());
  if (now > RunRecord::kMaxTicks) return "";
  return RunRecord::encodeWith(m_record.seed, static_cast<std::uint32_t>(now), m_movesText);
}
