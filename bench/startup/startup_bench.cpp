// Measures, in one run, the wall time from process start to the painted sign-in page (the
// panel) or the first painted frame (the minimal window), and the peak memory of both, and
// prints both with their ratio.
//
//   bench_startup [--runs N] [--panel PATH] [--minimal PATH]
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Sample {
  double firstFrameMs = -1;
  double peakMiB = -1;
};

// Starts `program`, waits for its milestone line on stderr, then ends it and reads its peak RSS.
Sample runOnce(const std::string& program, const std::string& milestone, int limitMs) {
  int err[2];
  if (pipe(err) != 0) return {};
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(err[1], STDERR_FILENO);
    close(err[0]);
    close(err[1]);
    setenv("BRIVEL_TRACE_STARTUP", "1", 1);
    if (!getenv("DISPLAY") && !getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(err[1]);
  Sample sample;
  std::string seen;
  char buf[4096];
  pollfd pfd{err[0], POLLIN, 0};
  while (true) {
    const auto elapsed = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (elapsed > limitMs) break;
    if (poll(&pfd, 1, 50) <= 0) continue;
    const ssize_t n = read(err[0], buf, sizeof buf);
    if (n <= 0) break;
    seen.append(buf, size_t(n));
    if (seen.find("brivel-startup: " + milestone) != std::string::npos) {
      sample.firstFrameMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
      break;
    }
  }
  kill(pid, SIGTERM);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  close(err[0]);
  sample.peakMiB = double(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB on Linux
  return sample;
}

double median(std::vector<double> v) {
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

std::string besideSelf(const char* argv0, const char* name) {
  std::string self(argv0);
  const auto slash = self.rfind('/');
  return (slash == std::string::npos ? std::string(".") : self.substr(0, slash)) + "/" + name;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 5;
  std::string panel = besideSelf(argv[0], "brivel_provider_panel");
  std::string minimal = besideSelf(argv[0], "bench_startup_minimal");
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--runs")) runs = std::max(1, std::atoi(argv[i + 1]));
    if (!std::strcmp(argv[i], "--panel")) panel = argv[i + 1];
    if (!std::strcmp(argv[i], "--minimal")) minimal = argv[i + 1];
  }
  std::vector<double> panelMs, panelMiB, minimalMs, minimalMiB;
  for (int i = 0; i < runs; ++i) {
    // Alternate the two so that neither profits alone from a warm cache.
    const Sample m = runOnce(minimal, "first-frame", 20000);
    const Sample p = runOnce(panel, "sign-in-painted", 20000);
    if (m.firstFrameMs < 0 || p.firstFrameMs < 0) {
      std::fprintf(stderr, "bench_startup: a program did not reach its milestone (minimal %.0f ms, panel %.0f ms)\n",
                   m.firstFrameMs, p.firstFrameMs);
      return 1;
    }
    minimalMs.push_back(m.firstFrameMs);
    minimalMiB.push_back(m.peakMiB);
    panelMs.push_back(p.firstFrameMs);
    panelMiB.push_back(p.peakMiB);
  }
  const double pm = median(panelMs), mm = median(minimalMs);
  const double pr = median(panelMiB), mr = median(minimalMiB);
  std::printf("start-up to the painted sign-in page / first frame (median of %d): panel %.1f ms, minimal window %.1f ms, ratio %.2f\n",
              runs, pm, mm, pm / mm);
  std::printf("peak memory (median of %d): panel %.1f MiB, minimal window %.1f MiB, ratio %.2f\n", runs, pr, mr, pr / mr);
  return 0;
}
