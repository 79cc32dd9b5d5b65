#pragma once
// httplib's worker pool with the open-connections gauge: httplib hands the pool one task per accepted
// connection, which runs until that connection closes, so a task queued or running is a connection open.
#include <functional>
#include <memory>

#include <httplib.h>

#include "service/http/Metrics.h"

namespace service {

class CountedConnections : public httplib::TaskQueue {
 public:
  CountedConnections(std::size_t threads, Metrics& metrics)
      : m_pool(std::make_unique<httplib::ThreadPool>(threads)), m_metrics(metrics) {}

  void enqueue(std::function<void()> connection) override {
    m_metrics.connectionOpened();
    m_pool->enqueue([this, connection = std::move(connection)] {
      // Closed on every way out, so that the gauge never drifts.
      struct Closed {
        Metrics& metrics;
        ~Closed() { metrics.connectionClosed(); }
      } closed{m_metrics};
      connection();
    });
  }
  void shutdown() override { m_pool->shutdown(); }

 private:
  std::unique_ptr<httplib::ThreadPool> m_pool;
  Metrics& m_metrics;
};

}  // namespace service
