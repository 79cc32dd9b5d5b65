// orbit-hop in the browser. Before this runs, the page (web/pre.js) has mounted the browser's
// storage, fetched the configuration beside the page and turned the address's query into the
// desktop's command-line options.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/Game.h"
#include "app/Version.h"
#include "platform/core/Config.h"
#include "platform/core/Log.h"
#include "platform/web/BrowserLoop.h"

extern "C" {
// web/library.js
char* orbit_page_origin(void);
void orbit_game_ended(int code);
}

namespace {

// The page talks to the service it was loaded from unless its configuration names another.
void defaultToPageOrigin(const app::LaunchOptions& options) {
  if (std::getenv("ORBIT_HOP_UrlMcm")) return;
  if (options.configFile && platform::Config::load(*options.configFile, "ORBIT_HOP_").has("UrlMcm")) return;
  const std::unique_ptr<char, decltype(&std::free)> origin(orbit_page_origin(), &std::free);
  ::setenv("ORBIT_HOP_UrlMcm", (std::string(origin.get()) + "/mcm/api").c_str(), 1);
}

// Outlives main: the browser's timer drives the session after main has returned to the page.
std::unique_ptr<app::GameSession>& theSession() {
  static std::unique_ptr<app::GameSession> session;
  return session;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const app::LaunchOptions options = app::parseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    defaultToPageOrigin(options);
    theSession() = std::make_unique<app::GameSession>(options);
    app::GameSession& session = *theSession();
    platform::web::runLoopInBrowser(session.engine(), session.frontend(), session.loopOptions(), [](std::uint64_t ran) {
      platform::Log::info("quit after " + std::to_string(ran) + " ticks");
      orbit_game_ended(0);
    });
  } catch (const app::CommandLineError& e) {
    std::fprintf(stderr, "%s: %s\n", app::kProgramName, e.what());
    orbit_game_ended(2);
    return 2;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: fatal: %s\n", app::kProgramName, e.what());
    orbit_game_ended(1);
    return 1;
  }
}
