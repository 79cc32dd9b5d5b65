#pragma once
// A list of handlers called in the order of subscription. Handlers may subscribe or unsubscribe
// others while the event is being raised; those changes take effect from the next raise.
#include <functional>
#include <utility>
#include <vector>

namespace HTTPTaskQueue {

// The empty event-arguments type that every event passes along.
class EventArgs {
 public:
  virtual ~EventArgs() = default;
};

template <class... Args>
class Event {
 public:
  using Handler = std::function<void(Args...)>;

  // Returns a token for unsubscribe.
  int subscribe(Handler handler) {
    m_handlers.emplace_back(++m_lastToken, std::move(handler));
    return m_lastToken;
  }
  void unsubscribe(int token) {
    std::erase_if(m_handlers, [token](const auto& h) { return h.first == token; });
  }
  bool empty() const { return m_handlers.empty(); }
  std::size_t size() const { return m_handlers.size(); }

  void raise(Args... args) const {
    // A copy, so a handler that changes the subscriptions cannot invalidate the walk.
    const auto handlers = m_handlers;
    for (const auto& [token, handler] : handlers) handler(args...);
  }

 private:
  std::vector<std::pair<int, Handler>> m_handlers;
  int m_lastToken = 0;
};

}  // namespace HTTPTaskQueue
