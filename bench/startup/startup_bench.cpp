// Measures, in one run, the wall time from process start to the painted sign-in page (the panel
// without a stored session) and to the painted hub "/profiles" (with one, against the stand-in
// back end), against the first painted frame of the minimal window; the peak memory of each; and
// the milestones of the panel's start on the way (BRIVEL_TRACE_STARTUP=1). At each painted page
// it also looks whether the program has Qt Multimedia mapped, which only the camera and sound
// modules bring in, at their first use: a run that has it fails the bench.
//
//   bench_startup [--runs N] [--panel PATH] [--minimal PATH] [--session PATH] [--account NAME]
//                 [--limit-ms MS]
//
// --limit-ms is how long a start may take to its milestone (20 s; a panel run under a profiler
// needs more: scripts/startup-order).
// The panel uses the user's secure store: the bench stores a seed account's session there for the
// hub runs and clears it before the sign-in runs and at the end (bench_startup_session). The
// started programs get a runtime folder of the bench's own (XDG_RUNTIME_DIR), so a panel that
// someone else runs on the machine never takes a start over.
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double sinceEpochMs(Clock::time_point t) { return std::chrono::duration<double, std::milli>(t.time_since_epoch()).count(); }

struct Sample {
  double readyMs = -1;
  double cpuMs = -1;  // user + system time of the process until it was ended at its milestone
  double peakMiB = -1;
  std::string firstPage;                              // the path of the first painted page, when traced
  bool multimediaMapped = false;                      // libQt6Multimedia in the process at its milestone
  std::vector<std::pair<std::string, double>> marks;  // milestone, ms after the start
};

// "brivel-startup: <event> <monotonic ms>" lines; events may hold a space ("page-painted /login").
void readMarks(const std::string& text, double startMs, Sample& sample) {
  size_t at = 0;
  const std::string prefix = "brivel-startup: ";
  while ((at = text.find(prefix, at)) != std::string::npos) {
    const size_t end = text.find('\n', at);
    if (end == std::string::npos) break;
    const std::string line = text.substr(at + prefix.size(), end - at - prefix.size());
    at = end;
    const size_t space = line.rfind(' ');
    if (space == std::string::npos) continue;
    char* tail = nullptr;
    const double ms = std::strtod(line.c_str() + space + 1, &tail);
    if (tail == line.c_str() + space + 1) continue;
    const std::string event = line.substr(0, space);
    sample.marks.emplace_back(event, ms - startMs);
    if (event.rfind("page-painted ", 0) == 0 && sample.firstPage.empty()) sample.firstPage = event.substr(13);
  }
}

// Whether the running process `pid` has a file whose path holds `name` mapped.
bool mapsHold(pid_t pid, const char* name) {
  const std::string path = "/proc/" + std::to_string(pid) + "/maps";
  FILE* maps = std::fopen(path.c_str(), "r");
  if (maps == nullptr) return false;
  char line[4096];
  bool found = false;
  while (!found && std::fgets(line, sizeof line, maps) != nullptr) found = std::strstr(line, name) != nullptr;
  std::fclose(maps);
  return found;
}

// Starts `program`, waits for the line "brivel-startup: <milestone>" on stderr, then ends the
// program and reads its peak RSS.
Sample runOnce(const std::string& program, const std::string& milestone, double limitMs) {
  int err[2];
  if (pipe(err) != 0) return {};
  const auto start = Clock::now();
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
  const std::string wanted = "brivel-startup: " + milestone;
  while (true) {
    const auto elapsed = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    if (elapsed > limitMs) break;
    if (poll(&pfd, 1, 50) <= 0) continue;
    const ssize_t n = read(err[0], buf, sizeof buf);
    if (n <= 0) break;
    seen.append(buf, size_t(n));
    const size_t found = seen.find(wanted);
    if (found != std::string::npos) {
      sample.readyMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
      // The rest of the milestone's line (its time stamp) may still be on its way.
      while (seen.find('\n', found) == std::string::npos && poll(&pfd, 1, 1000) > 0) {
        const ssize_t more = read(err[0], buf, sizeof buf);
        if (more <= 0) break;
        seen.append(buf, size_t(more));
      }
      // Read after the time was taken, so the look costs the figures nothing.
      sample.multimediaMapped = mapsHold(pid, "libQt6Multimedia");
      break;
    }
    // Another page painted first: the run can never reach the milestone.
    if (seen.find("brivel-startup: page-painted ") != std::string::npos && milestone.rfind("page-painted ", 0) == 0) break;
  }
  kill(pid, SIGTERM);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  close(err[0]);
  sample.peakMiB = double(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB on Linux
  const auto ms = [](const timeval& t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3; };
  sample.cpuMs = ms(usage.ru_utime) + ms(usage.ru_stime);
  readMarks(seen, sinceEpochMs(start), sample);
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

// The session helper: a child whose standard input we hold, and whose standard output gave
// the back end's origins.
struct SessionHelper {
  pid_t pid = -1;
  int input = -1;

  bool start(const std::string& program, const std::string& account, std::string& originsJson) {
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return false;
    pid = fork();
    if (pid == 0) {
      dup2(in[0], STDIN_FILENO);
      dup2(out[1], STDOUT_FILENO);
      close(in[1]);
      close(out[0]);
      execl(program.c_str(), program.c_str(), "--account", account.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    input = in[1];
    char c;
    while (read(out[0], &c, 1) == 1 && c != '\n') originsJson.push_back(c);
    close(out[0]);
    return !originsJson.empty();
  }

  // Closing its input makes it clear the stored session and end.
  bool stop() {
    if (pid < 0) return true;
    close(input);
    int status = 0;
    waitpid(pid, &status, 0);
    pid = -1;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
};

// "http://127.0.0.1:41001" of `key` in the helper's JSON line.
std::string origin(const std::string& json, const std::string& key) {
  const std::string quoted = "\"" + key + "\":\"";
  const size_t at = json.find(quoted);
  if (at == std::string::npos) return {};
  const size_t from = at + quoted.size();
  return json.substr(from, json.find('"', from) - from);
}

struct Series {
  std::vector<double> ms, cpu, mib;
  int multimediaRuns = 0;  // runs with Qt Multimedia mapped at the milestone
  std::vector<std::string> order;  // milestones in the order the first run wrote them
  std::map<std::string, std::vector<double>> marks;

  void add(const Sample& s) {
    ms.push_back(s.readyMs);
    cpu.push_back(s.cpuMs);
    mib.push_back(s.peakMiB);
    if (s.multimediaMapped) ++multimediaRuns;
    for (const auto& [event, at] : s.marks) {
      if (!marks.count(event)) order.push_back(event);
      marks[event].push_back(at);
    }
  }

  void printMarks(const char* title) const {
    std::printf("%s, milestones (median ms after the start, and since the one before):\n", title);
    double before = 0;
    for (const auto& event : order) {
      const double at = median(marks.at(event));
      std::printf("  %8.1f  %+7.1f  %s\n", at, at - before, event.c_str());
      before = at;
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  int runs = 5;
  std::string panel = besideSelf(argv[0], "brivel_provider_panel");
  std::string minimal = besideSelf(argv[0], "bench_startup_minimal");
  std::string session = besideSelf(argv[0], "bench_startup_session");
  std::string account = "seller";
  double limitMs = 20000;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--runs")) runs = std::max(1, std::atoi(argv[i + 1]));
    if (!std::strcmp(argv[i], "--panel")) panel = argv[i + 1];
    if (!std::strcmp(argv[i], "--minimal")) minimal = argv[i + 1];
    if (!std::strcmp(argv[i], "--session")) session = argv[i + 1];
    if (!std::strcmp(argv[i], "--account")) account = argv[i + 1];
    if (!std::strcmp(argv[i], "--limit-ms")) limitMs = std::max(1.0, std::atof(argv[i + 1]));
  }

  // A runtime folder of the bench's own: the panel's single-instance guard lives there, so a copy
  // that someone else runs on the machine cannot take over a start.
  char runtimeFolder[] = "/tmp/bench_startup_XXXXXX";
  if (mkdtemp(runtimeFolder) == nullptr) {
    std::fprintf(stderr, "bench_startup: no runtime folder: %s\n", std::strerror(errno));
    return 1;
  }
  setenv("XDG_RUNTIME_DIR", runtimeFolder, 1);
  struct RemoveRuntimeFolder {
    const char* path;
    ~RemoveRuntimeFolder() {
      std::error_code ignored;
      std::filesystem::remove_all(path, ignored);
    }
  } removeRuntimeFolder{runtimeFolder};

  // The sign-in runs: no session stored, and no request leaves the machine.
  std::string origins;
  SessionHelper helper;
  if (!helper.start(session, account, origins)) {
    std::fprintf(stderr, "bench_startup: %s did not start the stand-in back end\n", session.c_str());
    return 1;
  }
  setenv("BRIVEL_API_BASE_URL", origin(origins, "api").c_str(), 1);
  setenv("BRIVEL_FILE_BASE_URL", origin(origins, "file").c_str(), 1);
  setenv("BRIVEL_WEBAPP_BASE_URL", origin(origins, "webapp").c_str(), 1);

  // Hub runs first: the helper stored the session; closing it clears the session for the rest.
  Series hub, signIn, window;
  for (int i = 0; i < runs; ++i) {
    const Sample h = runOnce(panel, "page-painted /profiles", limitMs);
    if (h.readyMs < 0) {
      std::fprintf(stderr, "bench_startup: the panel with a stored session did not paint \"/profiles\" first (%s)\n",
                   h.firstPage.empty() ? "no page painted" : h.firstPage.c_str());
      helper.stop();
      return 1;
    }
    hub.add(h);
  }
  if (!helper.stop()) {
    std::fprintf(stderr, "bench_startup: the stored session could not be cleared\n");
    return 1;
  }

  for (int i = 0; i < runs; ++i) {
    // Alternate the two so that neither profits alone from a warm cache.
    const Sample m = runOnce(minimal, "first-frame", limitMs);
    const Sample p = runOnce(panel, "page-painted /login", limitMs);
    if (m.readyMs < 0 || p.readyMs < 0) {
      std::fprintf(stderr, "bench_startup: a program did not reach its milestone (minimal %.0f ms, panel %.0f ms%s%s)\n",
                   m.readyMs, p.readyMs, p.firstPage.empty() ? "" : ", first page ", p.firstPage.c_str());
      return 1;
    }
    window.add(m);
    signIn.add(p);
  }

  const double wm = median(window.ms), wc = median(window.cpu), wr = median(window.mib);
  const double sm = median(signIn.ms), sc = median(signIn.cpu), sr = median(signIn.mib);
  const double hm = median(hub.ms), hc = median(hub.cpu), hr = median(hub.mib);
  // Processor time holds up better than wall time when other work shares the machine.
  std::printf("start-up, median of %d: minimal window %.1f ms (processor %.1f ms), %.1f MiB\n", runs, wm, wc, wr);
  std::printf("  painted sign-in page: %.1f ms, ratio %.2f (processor %.1f ms, ratio %.2f); peak memory %.1f MiB, ratio %.2f\n",
              sm, sm / wm, sc, sc / wc, sr, sr / wr);
  std::printf("  painted hub \"/profiles\" (stored session): %.1f ms, ratio %.2f (processor %.1f ms, ratio %.2f); peak memory %.1f MiB, "
              "ratio %.2f\n",
              hm, hm / wm, hc, hc / wc, hr, hr / wr);
  window.printMarks("minimal window");
  signIn.printMarks("sign-in page");
  hub.printMarks("hub");
  std::printf("Qt Multimedia mapped at the painted page: sign-in %d of %d runs, hub %d of %d runs\n", signIn.multimediaRuns, runs,
              hub.multimediaRuns, runs);
  if (signIn.multimediaRuns > 0 || hub.multimediaRuns > 0) {
    std::fprintf(stderr, "bench_startup: the started program loaded Qt Multimedia before any camera or sound was asked for\n");
    return 1;
  }
  return 0;
}
