#include "platform/LoopPacer.h"

namespace platform {

LoopPacer::LoopPacer(Engine& engine, Frontend& frontend, const LoopOptions& options)
    : m_engine(engine), m_frontend(frontend), m_options(options), m_next(Clock::now()) {}

bool LoopPacer::over() const {
  return m_engine.quitRequested() || (m_options.frames != 0 && m_ran >= m_options.frames);
}

bool LoopPacer::runDue() {
  if (over()) return false;
  if (!m_frontend.pollEvents(m_engine)) return false;
  if (!m_frontend.realtime()) {
    m_engine.setRenderer(m_frontend.renderer());
    m_engine.tick();
    ++m_ran;
    m_frontend.present();
    return !over();
  }
  const auto tickLength = std::chrono::duration_cast<Clock::duration>(
      std::chrono::duration<double>(1.0 / m_engine.targetFrameRate()));
  // The ticks due by now, or by a little later where the loop allows running early.
  const auto horizon = Clock::now() + m_options.earlyBy;
  if (horizon < m_next) return true;
  int due = static_cast<int>((horizon - m_next) / tickLength) + 1;
  if (due > m_options.maxTicksPerDraw) {
    due = m_options.maxTicksPerDraw;
    m_next = horizon;  // drop the time we cannot catch up with
  }
  for (int i = 0; i < due && !over(); ++i) {
    // Only the last tick of a batch draws.
    m_engine.setRenderer(i + 1 == due ? m_frontend.renderer() : nullptr);
    m_engine.tick();
    ++m_ran;
    m_next += tickLength;
  }
  m_frontend.present();
  return !over();
}

LoopPacer::Clock::duration LoopPacer::untilNext() const {
  if (!m_frontend.realtime()) return Clock::duration::zero();
  const auto now = Clock::now();
  return now < m_next ? m_next - now : Clock::duration::zero();
}

}  // namespace platform
