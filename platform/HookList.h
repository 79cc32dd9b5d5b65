#pragma once
// Callbacks called in the order added, each under an id for removal. The list may change while it
// runs, from inside one of its callbacks: one added during a run is called in that same run after
// the others; one removed before its turn is not called; and a callback that removes itself or
// another stays alive until its call has returned (removal is finished after the run).
#include <cstddef>
#include <deque>
#include <functional>
#include <utility>

namespace platform {

template <class... Args>
class HookList {
 public:
  using Hook = std::function<void(Args...)>;

  int add(Hook hook) {
    m_entries.push_back(Entry{m_nextId, std::move(hook), false});
    return m_nextId++;
  }

  void remove(int id) {
    if (m_running == 0) {
      std::erase_if(m_entries, [id](const Entry& e) { return e.id == id; });
      return;
    }
    for (Entry& e : m_entries)
      if (e.id == id) e.removed = true;
  }

  void run(Args... args) {
    // A deque keeps its elements in place when one is appended, so the callback being called is
    // never moved under its own feet; removals wait until no run is on the stack.
    ++m_running;
    for (std::size_t i = 0; i < m_entries.size(); ++i)
      if (!m_entries[i].removed) m_entries[i].hook(args...);
    if (--m_running == 0) std::erase_if(m_entries, [](const Entry& e) { return e.removed; });
  }

  std::size_t size() const { return m_entries.size(); }

 private:
  struct Entry {
    int id;
    Hook hook;
    bool removed;
  };
  std::deque<Entry> m_entries;
  int m_nextId = 1;
  int m_running = 0;  // runs on the stack (a callback may tick a nested run)
};

}  // namespace platform
