/*
 * Starts Xvfb as a child process, takes the display number from its standard output and turns it
 * into a display name: "3" and a newline become ":3".
 */
#include "VirtualDisplay.h"

#include <signal.h>

#include <chrono>
#include <stdexcept>

namespace testsupport {

VirtualDisplay::VirtualDisplay(const std::string& screen, const std::string& logPath)
    : m_server(std::make_unique<ChildProcess>(
          std::vector<std::string>{"/usr/bin/Xvfb", "-displayfd", "1", "-nolisten", "tcp", "-screen", "0", screen},
          Environment{}, Output{true, {}, logPath})) {
  // The server writes its display number and a newline once it accepts clients.
  const std::string number = readPipeLine(m_server->outputPipe());
  if (number.find('\n') == std::string::npos) {
    // Stopped here because a constructor that throws never reaches its own class's destructor.
    m_server->stop(SIGKILL);
    throw std::runtime_error("Xvfb did not come up: " + readFile(logPath));
  }
  m_name = ":" + number.substr(0, number.find('\n'));
}

VirtualDisplay::~VirtualDisplay() { m_server->stop(SIGTERM, std::chrono::seconds(30)); }

}  // namespace testsupport
