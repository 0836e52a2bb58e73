// Frame times of a scroll pass offscreen, shared by the benchmarks that scroll long pages: a
// frame is one scroll step and the event processing that paints what it changed, as the window
// would on screen. Wall time and the main thread's processor time (which other work on the
// machine does not inflate) are both kept.
#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVBoxLayout>
#include <QWidget>

#include <sys/resource.h>
#include <time.h>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define BRIVEL_BENCH_CALLGRIND 1
#endif

#include <algorithm>
#include <cstdio>
#include <functional>
#include <utility>
#include <vector>

namespace brivel::bench {

// The options of a scrolling benchmark: "--step PX", "--theme light|dark", "--size WxH"; any
// other "--name value" pair goes to `other`.
struct ScrollOptions {
  int step = 240;
  QString theme = QStringLiteral("light");
  QSize size{1280, 720};
  bool light() const { return theme == QLatin1String("light"); }
};

inline ScrollOptions scrollOptions(const QStringList& args,
                                   const std::function<void(const QString&, const QString&)>& other = {}) {
  ScrollOptions options;
  for (qsizetype i = 1; i + 1 < args.size(); i += 2) {
    const QString& name = args[i];
    const QString& value = args[i + 1];
    if (name == QLatin1String("--step")) {
      options.step = value.toInt();
    } else if (name == QLatin1String("--theme")) {
      options.theme = value;
    } else if (name == QLatin1String("--size")) {
      const QStringList wh = value.split(QLatin1Char('x'));
      if (wh.size() == 2) options.size = QSize(wh[0].toInt(), wh[1].toInt());
    } else if (other) {
      other(name, value);
    }
  }
  return options;
}

struct Frames {
  double median = 0, p99 = 0, worst = 0, total = 0;
  int count = 0;
  double cpuMedian = 0, cpuP99 = 0, cpuWorst = 0;
};

inline double threadCpuMs() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

inline Frames summarise(std::vector<double> ms, std::vector<double> cpu) {
  Frames f;
  if (ms.empty()) return f;
  f.count = int(ms.size());
  for (double m : ms) f.total += m;
  auto percentile = [](std::vector<double>& v, double p) { return v[std::min(v.size() - 1, size_t(double(v.size()) * p))]; };
  std::sort(ms.begin(), ms.end());
  std::sort(cpu.begin(), cpu.end());
  f.median = ms[ms.size() / 2];
  f.p99 = percentile(ms, 0.99);
  f.worst = ms.back();
  f.cpuMedian = cpu[cpu.size() / 2];
  f.cpuP99 = percentile(cpu, 0.99);
  f.cpuWorst = cpu.back();
  return f;
}

// What the main thread went through besides running, for the frame log: where a frame's wall time
// beyond its processor time went (waiting for a processor, or blocked), and its page faults.
struct ThreadWaits {
  double runDelayMs = 0;  // runnable, waiting for a processor
  long voluntary = 0;     // blocked (a lock, a read, a sleep)
  long involuntary = 0;   // taken off the processor
  long minorFaults = 0;
  long majorFaults = 0;
  double systemMs = 0;  // of its processor time, spent in the kernel (mapping and freeing memory)

  static ThreadWaits now() {
    ThreadWaits w;
    if (std::FILE* f = std::fopen("/proc/thread-self/schedstat", "r")) {
      unsigned long long run = 0, delay = 0;
      if (std::fscanf(f, "%llu %llu", &run, &delay) == 2) w.runDelayMs = double(delay) / 1e6;
      std::fclose(f);
    }
    rusage u{};
    getrusage(RUSAGE_THREAD, &u);
    w.voluntary = u.ru_nvcsw;
    w.involuntary = u.ru_nivcsw;
    w.minorFaults = u.ru_minflt;
    w.majorFaults = u.ru_majflt;
    w.systemMs = double(u.ru_stime.tv_sec) * 1e3 + double(u.ru_stime.tv_usec) / 1e3;
    return w;
  }
};

// Under `valgrind --tool=callgrind --collect-atstart=no` each frame is collected alone and dumped
// as "frame <n> at <position>": the dumps' totals are every frame's instructions, which the load
// of a shared machine does not change (scripts/frame-instructions sums them).
class FrameCollector {
 public:
  FrameCollector() {
#ifdef BRIVEL_BENCH_CALLGRIND
    on_ = RUNNING_ON_VALGRIND;
#endif
  }
  void begin() {
#ifdef BRIVEL_BENCH_CALLGRIND
    if (on_) CALLGRIND_TOGGLE_COLLECT;
#endif
  }
  void end(int frame, int position) {
#ifdef BRIVEL_BENCH_CALLGRIND
    if (!on_) return;
    CALLGRIND_TOGGLE_COLLECT;
    const QByteArray name = "frame " + QByteArray::number(frame) + " at " + QByteArray::number(position);
    CALLGRIND_DUMP_STATS_AT(name.constData());
#else
    (void)frame;
    (void)position;
#endif
  }

 private:
  bool on_ = false;
};

// Scrolls `bar` from top to bottom by `step`. With BRIVEL_FRAME_LOG naming a file, every frame's
// scroll position, wall and processor milliseconds go there, one line each (to find the slow ones),
// then the milliseconds it waited for a processor, its voluntary and involuntary switches and its
// minor and major page faults, and the part of its processor time spent in the kernel.
inline Frames scrollThrough(QScrollBar* bar, int step) {
  std::FILE* log = qEnvironmentVariableIsEmpty("BRIVEL_FRAME_LOG") ? nullptr : std::fopen(qgetenv("BRIVEL_FRAME_LOG").constData(), "w");
  FrameCollector collector;
  std::vector<double> frames;
  std::vector<double> cpu;
  QElapsedTimer clock;
  bar->setValue(0);
  QApplication::processEvents();
  while (true) {
    const int before = bar->value();
    clock.start();
    const double cpuStart = threadCpuMs();
    const ThreadWaits waitsStart = log ? ThreadWaits::now() : ThreadWaits{};
    collector.begin();
    bar->setValue(before + step);
    QApplication::processEvents();
    collector.end(int(frames.size()), before);
    frames.push_back(double(clock.nsecsElapsed()) / 1e6);
    cpu.push_back(threadCpuMs() - cpuStart);
    if (log) {
      const ThreadWaits w = ThreadWaits::now();
      std::fprintf(log, "%d %.3f %.3f %.3f %ld %ld %ld %ld %.3f\n", before, frames.back(), cpu.back(), w.runDelayMs - waitsStart.runDelayMs,
                   w.voluntary - waitsStart.voluntary, w.involuntary - waitsStart.involuntary, w.minorFaults - waitsStart.minorFaults,
                   w.majorFaults - waitsStart.majorFaults, w.systemMs - waitsStart.systemMs);
      std::fflush(log);
    }
    // Heights measured on the way move the end: stop only when a step no longer moves.
    if (bar->value() == before) break;
  }
  if (log) std::fclose(log);
  return summarise(std::move(frames), std::move(cpu));
}

inline void printFrames(const Frames& f) {
  std::printf("  scroll frames         %8d (whole pass %.0f ms)\n", f.count, f.total);
  std::printf("                            wall      cpu\n");
  std::printf("  frame median          %8.2f %8.2f ms\n", f.median, f.cpuMedian);
  std::printf("  frame 99th percentile %8.2f %8.2f ms\n", f.p99, f.cpuP99);
  std::printf("  worst frame           %8.2f %8.2f ms\n", f.worst, f.cpuWorst);
}

// `content` alone in `window` at `size`, shown (the window takes it; nothing is painted yet).
inline void showAlone(QWidget& window, QSize size, QWidget* content) {
  window.resize(size);
  auto* layout = new QVBoxLayout(&window);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(content);
  window.show();
}

// Paints `window` at once and gives the milliseconds since `clock` started: the first frame.
inline double paintedAfter(QWidget& window, const QElapsedTimer& clock) {
  window.repaint();
  QApplication::processEvents();
  return double(clock.nsecsElapsed()) / 1e6;
}

}  // namespace brivel::bench
