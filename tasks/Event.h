#pragma once
// A list of handlers called in the order of subscription. Handlers may subscribe or unsubscribe
// others while the event is being raised; those changes take effect from the next raise.
#include <algorithm>
#include <cstddef>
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
    // While raising, the handler is still called in this raise; it goes once the raise is over.
    if (m_raising > 0) {
      m_leaving.push_back(token);
      return;
    }
    std::erase_if(m_handlers, [token](const auto& h) { return h.first == token; });
  }
  bool empty() const { return m_handlers.empty(); }
  std::size_t size() const { return m_handlers.size(); }

  void raise(Args... args) const {
    // The handlers subscribed when the raise began, by index: one subscribed meanwhile comes
    // after them and is not called, one unsubscribed meanwhile stays until the raise is over.
    // Without a copy of the list, raising costs no allocation. Each handler is called from a
    // copy of its own, since a subscription made inside it may move the list.
    const std::size_t count = m_handlers.size();
    // A raise inside a handler no longer calls those unsubscribed before it began.
    const std::size_t leftBefore = m_leaving.size();
    ++m_raising;
    struct Done {
      const Event& event;
      ~Done() {
        if (--event.m_raising == 0 && !event.m_leaving.empty()) event.dropLeaving();
      }
    } done{*this};
    for (std::size_t i = 0; i < count; ++i) {
      const int token = m_handlers[i].first;
      if (leftBefore > 0 && std::find(m_leaving.begin(), m_leaving.begin() + static_cast<std::ptrdiff_t>(leftBefore), token) !=
                                m_leaving.begin() + static_cast<std::ptrdiff_t>(leftBefore))
        continue;
      const Handler handler = m_handlers[i].second;
      handler(args...);
    }
  }

 private:
  void dropLeaving() const {
    for (const int token : m_leaving)
      std::erase_if(m_handlers, [token](const auto& h) { return h.first == token; });
    m_leaving.clear();
  }

  // Mutable: a raise, which is const, finishes the unsubscriptions made during it.
  mutable std::vector<std::pair<int, Handler>> m_handlers;
  mutable std::vector<int> m_leaving;
  mutable int m_raising = 0;
  int m_lastToken = 0;
};

}  // namespace HTTPTaskQueue
