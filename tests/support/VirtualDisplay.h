#pragma once
// An X server of the test's own (Xvfb), on a display number that the server picks and reports
// (-displayfd), so that tests running side by side never race for the same display.
#include <memory>
#include <string>

#include "ChildProcess.h"

namespace testsupport {

class VirtualDisplay {
 public:
  // `screen` as Xvfb takes it, e.g. "800x1000x24". Throws std::runtime_error when Xvfb is missing or
  // does not come up; its log is in the message.
  explicit VirtualDisplay(const std::string& screen, const std::string& logPath);
  ~VirtualDisplay();  // the server is stopped
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;

  const std::string& name() const { return m_name; }  // for DISPLAY, e.g. ":3"

 private:
  std::unique_ptr<ChildProcess> m_server;
  std::string m_name;
};

}  // namespace testsupport
