// Forty clients each start a download of the web build's largest file and then stop reading, as a
// phone does that loses its signal mid-load. Prints the service's resident memory before and while
// they are held. The file: the largest of --site DIR (a web build), or a made-up one of 5.2 MB.
// ORBIT_HOP_CLOUD_UNDER_TEST=/path/to/orbit-hop-cloud measures another build.
#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "CloudProcess.h"
#include "TempDir.h"
#include "platform/core/Config.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
constexpr int kClients = 40;

// Resident memory of a process, in kB, from /proc.
long residentKb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  return -1;
}

// The largest regular file of the site that is not a compressed form: what a client with no
// Accept-Encoding downloads.
fs::path largestFile(const fs::path& site) {
  fs::path best;
  std::uintmax_t size = 0;
  for (const auto& entry : fs::directory_iterator(site)) {
    if (!entry.is_regular_file() || entry.path().extension() == ".br" || entry.path().extension() == ".gz") continue;
    if (entry.file_size() > size) {
      size = entry.file_size();
      best = entry.path();
    }
  }
  if (best.empty()) throw std::runtime_error("no file in " + site.string());
  return best;
}

struct Download {
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> easy{curl_easy_init(), &curl_easy_cleanup};
  std::size_t received = 0;
  bool paused = false;
};

// Takes the first bytes, then no more: libcurl stops reading the socket while a transfer is paused.
std::size_t takeOnce(char*, std::size_t size, std::size_t count, void* user) {
  auto& d = *static_cast<Download*>(user);
  if (d.paused) return CURL_WRITEFUNC_PAUSE;
  d.received += size * count;
  d.paused = true;
  return size * count;
}

}  // namespace

int main(int argc, char** argv) {
  fs::path siteArg;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::string(argv[i]) == "--site") siteArg = argv[i + 1];
  const char* other = std::getenv("ORBIT_HOP_CLOUD_UNDER_TEST");
  const std::string bin = other ? other : ORBIT_HOP_CLOUD_BIN;
  ::setenv("ORBIT_HOP_CLOUD_BIN", bin.c_str(), 1);

  servicetest::TempDir temp;
  const fs::path site = temp.path() / "site";
  fs::create_directories(site);
  fs::path file;
  if (!siteArg.empty()) {
    const fs::path source = largestFile(siteArg);
    fs::copy_file(source, site / source.filename());
    file = site / source.filename();
  } else {
    file = site / "orbit-hop.data";
    std::string bytes(5200 * 1024, '\0');
    std::mt19937 random(7);
    for (char& c : bytes) c = static_cast<char>(random());
    std::ofstream(file, std::ios::binary) << bytes;
  }
  const auto fileSize = fs::file_size(file);

  const std::string dev = temp.file("dev");
  if (servicetest::CloudProcess::run({"--init-dev", dev}, {}).exitCode != 0) throw std::runtime_error("--init-dev failed");
  const std::string ca = platform::Config::load(dev + "/game.toml", "ORBIT_BENCH_NONE_").string("ca_file", "");
  servicetest::CloudProcess cloud(dev + "/cloud.toml",
                                  {{"ORBIT_HOP_CLOUD_port", "0"},
                                   {"ORBIT_HOP_CLOUD_web_root", site.string()},
                                   {"ORBIT_HOP_CLOUD_database", temp.file("cloud.sqlite")},
                                   // Held downloads stay held for the figure.
                                   {"ORBIT_HOP_CLOUD_write_timeout_ms", "120000"}},
                                  temp.file("cloud.log"));
  const std::string url = cloud.rootUrl() + "/" + file.filename().string();

  curl_global_init(CURL_GLOBAL_DEFAULT);
  std::unique_ptr<CURLM, decltype(&curl_multi_cleanup)> multi(curl_multi_init(), &curl_multi_cleanup);
  std::vector<std::unique_ptr<Download>> downloads;
  for (int i = 0; i < kClients; ++i) {
    auto d = std::make_unique<Download>();
    curl_easy_setopt(d->easy.get(), CURLOPT_URL, url.c_str());
    curl_easy_setopt(d->easy.get(), CURLOPT_CAINFO, ca.c_str());
    curl_easy_setopt(d->easy.get(), CURLOPT_WRITEFUNCTION, &takeOnce);
    curl_easy_setopt(d->easy.get(), CURLOPT_WRITEDATA, d.get());
    curl_easy_setopt(d->easy.get(), CURLOPT_BUFFERSIZE, 16L * 1024);
    downloads.push_back(std::move(d));
  }
  // Settled before the first figure: one whole download done and gone.
  {
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> warm(curl_easy_init(), &curl_easy_cleanup);
    curl_easy_setopt(warm.get(), CURLOPT_URL, url.c_str());
    curl_easy_setopt(warm.get(), CURLOPT_CAINFO, ca.c_str());
    curl_easy_setopt(warm.get(), CURLOPT_WRITEFUNCTION, +[](char*, std::size_t s, std::size_t n, void*) { return s * n; });
    if (curl_easy_perform(warm.get()) != CURLE_OK) throw std::runtime_error("the warm-up download failed");
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const long before = residentKb(cloud.pid());

  for (auto& d : downloads) curl_multi_add_handle(multi.get(), d->easy.get());
  const auto deadline = Clock::now() + std::chrono::seconds(60);
  int running = 0;
  auto allStarted = [&] { return std::all_of(downloads.begin(), downloads.end(), [](const auto& d) { return d->paused; }); };
  while (Clock::now() < deadline && !allStarted()) {
    curl_multi_perform(multi.get(), &running);
    curl_multi_poll(multi.get(), nullptr, 0, 100, nullptr);
  }
  if (!allStarted()) throw std::runtime_error("not every download started within 60 s");
  // The service writes what the sockets take, then waits; give it time to fill them.
  const auto settle = Clock::now() + std::chrono::seconds(3);
  while (Clock::now() < settle) {
    curl_multi_perform(multi.get(), &running);
    curl_multi_poll(multi.get(), nullptr, 0, 100, nullptr);
  }
  const long held = residentKb(cloud.pid());
  std::printf("%d stalled downloads of %s (%.1f MB): service resident %.1f MB before, %.1f MB while held (+%.1f MB)\n",
              kClients, file.filename().c_str(), static_cast<double>(fileSize) / 1e6, before / 1024.0, held / 1024.0,
              (held - before) / 1024.0);
  for (auto& d : downloads) curl_multi_remove_handle(multi.get(), d->easy.get());
  downloads.clear();
  multi.reset();
  curl_global_cleanup();
  return 0;
}
