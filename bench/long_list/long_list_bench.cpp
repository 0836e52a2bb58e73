// Long lists offscreen: builds a 50,000-row adaptive list (and a 50,000-card grid inside a page),
// then scrolls from the top to the end, painting every step. Prints the time to the first painted
// frame, the frame times while scrolling (median, 99th percentile, worst), the widgets the list
// holds and the memory the process gained.
//
//   bench_long_list [--rows N] [--step PX] [--theme light|dark] [--size WxH]
#include <QApplication>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "app/core/theme/app_colors.h"
#include "app/core/widgets/app_adaptive_list.h"
#include "app/core/widgets/app_card.h"
#include "app/core/widgets/app_card_grid.h"
#include "app/core/widgets/app_icon_box.h"
#include "app/core/widgets/app_page.h"
#include "app/core/widgets/app_section_header.h"
#include "app/core/widgets/status_badge.h"
#include "app/core/widgets/widget_support.h"
#include "bench/support/bench_look.h"
#include "bench/support/scroll_frames.h"

namespace {

using namespace brivel;
using bench::Frames;
using bench::scrollThrough;

// Resident and peak memory of this process, in KiB.
long statusKib(const char* key) {
  // /proc/self/status holds one "Key:   value kB" line per figure, so this works only where that
  // Linux file exists. With no file the first getline fails and the answer is -1.
  std::ifstream status("/proc/self/status");
  std::string line;
  // The colon is part of the prefix so that a key matches as a whole name, not as the start of a
  // longer one.
  const std::string prefix = std::string(key) + ":";
  while (std::getline(status, line))
    if (line.rfind(prefix, 0) == 0) return std::stol(line.substr(prefix.size()));
  return -1;
}

// An order row as the panels draw one: icon tile, two lines of text, a status badge, in a card.
// Binding another order changes only its texts and colours.
class OrderRow : public QWidget {
 public:
  OrderRow() {
    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    icon_ = new AppIconBox(AppIcon::box, 40);
    row->addWidget(icon_);
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    title_ = new AppText(QString(), AppTextStyles::size13.c(AppColors::textPrimary), 1);
    subtitle_ = new AppText(QString(), AppTextStyles::size11.c(AppColors::textSecondary), 1);
    column->addWidget(title_);
    column->addWidget(subtitle_);
    // The stretch of 1 gives the text column the spare width, which keeps the badge at the row's
    // far end. Adding the column to the row also parents its two texts to the content widget.
    row->addLayout(column, 1);
    badge_ = new StatusBadge(QString(), AppColors::success);
    row->addWidget(badge_);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new AppCard(content, AppCardArgs{.style = AppCardStyle{.padding = QMargins(12, 12, 12, 12)}}));
  }

  // Everything shown follows from the index, so a recycled row keeps nothing of its last order.
  // Index 5 gives order 100005, 6 packs (1 + 5 % 7), the second state with the warning colour, and
  // the store icon (5 % 3 is 2). The index must not be negative, as it picks from the arrays by
  // remainder.
  void bind(int index) {
    static const AdaptiveColor colors[] = {AppColors::success, AppColors::warning, AppColors::danger, AppColors::info};
    static const QString states[] = {QStringLiteral("تحویل شده"), QStringLiteral("در انتظار"), QStringLiteral("لغو شده"),
                                     QStringLiteral("در راه")};
    title_->setText(QStringLiteral("سفارش شمارهٔ ") + QString::number(100000 + index));
    subtitle_->setText(QStringLiteral("غذای خشک سگ، ") + QString::number(1 + index % 7) + QStringLiteral(" بسته"));
    badge_->setLabel(states[index % 4]);
    badge_->setColor(colors[index % 4]);
    icon_->setIcon(index % 3 == 0 ? AppIcon::box : index % 3 == 1 ? AppIcon::car : AppIcon::store);
  }

 private:
  AppIconBox* icon_;
  AppText* title_;
  AppText* subtitle_;
  StatusBadge* badge_;
};

// A null `recycled` asks for a new row; otherwise the old one is bound again. The cast is
// unchecked, so a list using this builder may only hand back widgets that came from it. `built`
// counts new rows alone, so it can be compared with the views held at the end.
QWidget* buildRow(QWidget* recycled, int index, int* built) {
  auto* row = static_cast<OrderRow*>(recycled);
  if (!row) {
    row = new OrderRow;
    ++*built;
  }
  row->bind(index);
  return row;
}

void report(const char* name, double firstPaintMs, const Frames& f, int views, int built, long rssBefore, long rssAfter) {
  std::printf("%s\n", name);
  std::printf("  first painted frame   %8.1f ms\n", firstPaintMs);
  bench::printFrames(f);
  std::printf("  row widgets held      %8d (built %d)\n", views, built);
  std::printf("  memory gained         %8.1f MiB (resident %.1f MiB)\n", (rssAfter - rssBefore) / 1024.0, rssAfter / 1024.0);
  // Flushed so that the first list's figures appear before the second run starts, even when the
  // output goes to a pipe.
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  // Qt picks its platform plugin while QApplication is constructed, so this has to come first. A
  // value the caller has set is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  int rows = 50000;
  const bench::ScrollOptions options = bench::scrollOptions(app.arguments(), [&rows](const QString& name, const QString& value) {
    if (name == QLatin1String("--rows")) rows = value.toInt();
  });
  const int step = options.step;
  const QString& theme = options.theme;
  const QSize size = options.size;
  const bench::BenchLook look(options.light());
  std::printf("%d rows, %dx%d, %s theme, %d px per scroll step\n\n", rows, size.width(), size.height(), qPrintable(theme), step);

  {
    // Read before any widget exists, so the gain covers the window, the list and the rows made
    // while scrolling. The block's end destroys the window before the grid's run begins.
    const long before = statusKib("VmRSS");
    int built = 0;
    QElapsedTimer clock;
    // Started ahead of the window, so the first paint time includes constructing the widgets.
    clock.start();
    QWidget window;
    auto* list = new AppAdaptiveList({.itemCount = rows,
                                      .itemBuilder = [&](QWidget* r, int i) { return buildRow(r, i, &built); },
                                      .padding = QMargins(20, 16, 20, 24),
                                      .header = new AppSectionHeader(QStringLiteral("سفارش‌ها"))});
    bench::showAlone(window, size, list);
    const double firstPaint = bench::paintedAfter(window, clock);
    const Frames frames = scrollThrough(list->verticalScrollBar(), step);
    report("AppAdaptiveList", firstPaint, frames, list->rowViewCount(), built, before, statusKib("VmRSS"));
  }
  {
    // A fresh baseline, as the process may still hold memory from the first run.
    const long before = statusKib("VmRSS");
    int built = 0;
    QElapsedTimer clock;
    clock.start();
    QWidget window;
    auto* grid = new AppCardGrid(rows, [&](QWidget* r, int i) { return buildRow(r, i, &built); });
    auto* page = new AppPage({new AppSectionHeader(QStringLiteral("محصولات")), grid});
    bench::showAlone(window, size, page);
    const double firstPaint = bench::paintedAfter(window, clock);
    // The grid has no scroll bar used here; the page around it scrolls.
    const Frames frames = scrollThrough(page->scrollArea()->verticalScrollBar(), step);
    report("\nAppCardGrid in AppPage", firstPaint, frames, grid->cardViewCount(), built, before, statusKib("VmRSS"));
  }
  // The peak belongs to the whole process and spans both runs, so it is printed once.
  std::printf("\npeak resident          %8.1f MiB\n", statusKib("VmHWM") / 1024.0);
  return 0;
}
