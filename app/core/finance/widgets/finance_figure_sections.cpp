/*
 * Builds the figure tiles, the income trend card and the income split card of the finance screen,
 * and fills them from finance data. The constructors create the widgets once; tiles and bars are
 * counted from an empty FinanceData, and each constructor ends by calling the same setter that
 * later updates use. The setters then change texts, shares and chart values in the widgets already
 * there. The breakdown's amount lines are the exception: they are rebuilt, but just when their
 * list differs. Sums, shares and number formats come from shared finance helpers, so the code here
 * decides layout and display.
 */
#include "app/core/finance/widgets/finance_figure_sections.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "app/core/design/app_radius.h"
#include "app/core/finance/finance_figures.h"
#include "app/core/finance/finance_format.h"
#include "app/core/finance/widgets/finance_parts.h"
#include "app/core/motion/animated_number_text.h"
#include "app/core/theme/app_colors.h"
#include "app/core/utils/digits.h"
#include "app/core/widgets/app_icon_box.h"
#include "app/core/widgets/app_line_chart.h"
#include "app/core/widgets/widget_support.h"

namespace brivel {

namespace {

// A count gets the document icon whatever its place. Amounts choose by their place among all
// figures, counts included, and the clamp lets place 2 and later share the last entry: index 1
// gives the chart, index 4 the banknote. The index must be 0 or more.
AppIcon figureIcon(int index, bool isCount) {
  if (isCount) return AppIcon::document;
  static const AppIcon icons[] = {AppIcon::wallet, AppIcon::chart, AppIcon::banknote};
  return icons[std::min(index, 2)];
}

// One figure: its icon in a tinted square, the label, the value.
class StatTile : public TintedFrame {
 public:
  // Label, icon and tone are taken from the figure once, here; setValue changes the value text
  // alone. A figure whose label or tone depended on the data would therefore keep the look it had
  // for empty data.
  StatTile(const FinanceFigure& figure, int index, QWidget* parent) : TintedFrame(financeCardLook(), parent), color_(financeToneColor(figure.tone)) {
    setObjectName(QStringLiteral("financeStatTile"));
    setFixedHeight(FinanceStats::kTileHeight);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(AppSpacing::md, AppSpacing::md, AppSpacing::md, AppSpacing::md);
    row->setSpacing(AppSpacing::md);
    row->addWidget(new AppIconBox(figureIcon(index, figure.isCount), 40, color_, {}, this));
    auto* column = new QVBoxLayout;
    column->setSpacing(AppSpacing::xxs);
    // This stretch and the one after the value centre the two texts vertically in the fixed tile
    // height.
    column->addStretch(1);
    column->addWidget(new AppText(figure.label, financeMutedStyle(), 1, this));
    value = new AppText(QString(), AppTextStyles::size16.c(AppColors::textPrimary), 1, this);
    value->setObjectName(QStringLiteral("financeStatValue"));
    column->addWidget(value);
    column->addStretch(1);
    row->addLayout(column, 1);
  }
  AppText* value;

  void setValue(const QString& text) {
    value->setText(text);
    fit();
  }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    TintedFrame::resizeEvent(event);
    // Qt lets a widget's layout place its children before the resize handler runs, so fit measures
    // the value's new width here.
    fit();
  }

 private:
  // The value stays on one line: its size steps down until it fits the tile.
  void fit() {
    // Each fit starts again from the full size and not from the current one, so the text grows
    // back when the tile widens or the value gets shorter. It goes down one pixel at a time and
    // stops at 10, even if the text is still wider than the room.
    AppTextStyle style = AppTextStyles::size16.c(AppColors::textPrimary);
    // A value label without a width yet falls back on the tile's own width less 76.
    const int room = value->width() > 0 ? value->width() : width() - 76;
    while (style.pixelSize > 10 && QFontMetrics(style.font()).horizontalAdvance(value->text()) > room) --style.pixelSize;
    // The style is set only when the size really changes, so most resizes leave the label
    // untouched.
    if (style.pixelSize != value->textStyle().pixelSize) value->setTextStyle(style);
  }

  AdaptiveColor color_;
};

}  // namespace

// --- FinanceStats --------------------------------------------------------------------------

FinanceStats::FinanceStats(FinanceLabels labels, QWidget* parent) : QWidget(parent), labels_(std::move(labels)) {
  setObjectName(QStringLiteral("financeStats"));
  grid_ = new QGridLayout(this);
  grid_->setContentsMargins(0, 0, 0, 0);
  grid_->setSpacing(AppSpacing::md);
  // The number of figures for empty data fixes the number of tiles for the life of the widget;
  // setData never adds or removes one.
  const QList<FinanceFigure> figures = financeFigures(FinanceData{}, labels_);
  for (int i = 0; i < figures.size(); ++i) {
    auto* tile = new StatTile(figures[i], i, this);
    // tiles_ and valueTexts_ grow together, so the same index means the same figure in both.
    tiles_ << tile;
    valueTexts_ << tile->value;
  }
  // columns_ starts at 0, so this first call is not skipped as unchanged and the tiles do enter
  // the grid. The real column count follows with the first resize.
  arrange(2);
  setData(FinanceData{});
}

void FinanceStats::setData(const FinanceData& data) {
  const QList<FinanceFigure> figures = financeFigures(data, labels_);
  // The cast holds because the constructor puts nothing but StatTile objects into tiles_. The
  // header can't name that type, as it is local to this file. The double bound covers a figure
  // list of another length: extra figures are dropped and extra tiles keep their old value.
  for (int i = 0; i < figures.size() && i < valueTexts_.size(); ++i) static_cast<StatTile*>(tiles_[i])->setValue(figureText(figures[i], labels_));
}

QStringList FinanceStats::values() const {
  QStringList out;
  for (AppText* text : valueTexts_) out << text->text();
  return out;
}

void FinanceStats::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  arrange(figureColumns(width(), tileCount()));
}

// Moves the existing tiles to a grid of `columns` columns, which must be 1 or more since the
// positions below are divided by it. Resizes call this constantly, and the early return makes all
// those that keep the column count free.
void FinanceStats::arrange(int columns) {
  if (columns == columns_) return;
  columns_ = columns;
  for (QWidget* tile : tiles_) grid_->removeWidget(tile);
  // Columns no longer used go back to stretch 0; otherwise, after a change from 4 to 2, the empty
  // ones would still claim half of the width. The loop covers four columns, so a wider grid would
  // need a higher bound here.
  for (int c = 0; c < 4; ++c) grid_->setColumnStretch(c, c < columns ? 1 : 0);
  // Row by row: the tile with index 3 lands in row 1, column 1 of a two-column grid, and in row 0,
  // column 3 of a four-column one.
  for (int i = 0; i < tiles_.size(); ++i) grid_->addWidget(tiles_[i], i / columns, i % columns);
}

// --- FinanceIncomeChart --------------------------------------------------------------------

FinanceIncomeChart::FinanceIncomeChart(FinanceLabels labels, QWidget* parent) : QWidget(parent), labels_(std::move(labels)) {
  setObjectName(QStringLiteral("financeIncomeChart"));
  FinanceSurface* surface = FinanceSurface::inside(this);
  QVBoxLayout* column = surface->column();

  QBoxLayout* header = financeRow(AppSpacing::md);
  auto* titles = new QVBoxLayout;
  titles->setSpacing(AppSpacing::xxs);
  titles->addWidget(new AppText(QStringLiteral("روند درآمد ") + labels_.listTitle + QStringLiteral(" اخیر"),
                                financeTitleStyle(), 1, surface));
  titles->addWidget(new AppText(QStringLiteral("بر اساس سهم خالص ") + labels_.partyName, financeMutedStyle(), 1, surface));
  header->addLayout(titles, 1);
  sum_ = new AnimatedNumberText(financeAmount(0, labels_.currency), AppTextStyles::size16.c(AppColors::success), surface);
  sum_->setObjectName(QStringLiteral("financeChartSum"));
  header->addWidget(sum_, 0, Qt::AlignVCenter);
  column->addLayout(header);

  auto* area = new QWidget(surface);
  area->setFixedHeight(kChartHeight);
  area_ = new QStackedLayout(area);
  // The same text goes to the chart as its own empty text and to the separate empty page below;
  // keep them one constant so that they can't differ.
  const QString emptyText = QStringLiteral("هنوز درآمدی برای رسم نمودار ثبت نشده است");
  AppLineChartArgs args;
  args.color = AppColors::success;
  args.height = kChartHeight;
  args.format = [](double v) { return financeMoney(v); };
  args.showGrid = true;
  args.emptyText = emptyText;
  chart_ = new AppLineChart(args, area);
  chart_->setObjectName(QStringLiteral("financeLineChart"));
  // The order of the pages matters: the chart is index 0 and the empty text index 1, and
  // setTransactions and showsChart use those numbers.
  area_->addWidget(chart_);
  auto* empty = new QWidget(area);
  empty->setObjectName(QStringLiteral("financeChartEmpty"));
  auto* centred = new QVBoxLayout(empty);
  auto* emptyLabel = new AppText(emptyText, financeMutedStyle(), 2, empty);
  emptyLabel->setAlignment(Qt::AlignCenter);
  centred->addStretch(1);
  centred->addWidget(emptyLabel);
  centred->addStretch(1);
  area_->addWidget(empty);
  column->addWidget(area);

  captions_ = new QWidget(surface);
  auto* captionRow = new QHBoxLayout(captions_);
  captionRow->setContentsMargins(0, 0, 0, 0);
  captionRow->addWidget(new AppText(QStringLiteral("قدیمیتر"), financeMutedStyle(), 1, captions_));
  captionRow->addStretch(1);
  count_ = new AppText(QString(), financeMutedStyle(), 1, captions_);
  count_->setObjectName(QStringLiteral("financeChartCount"));
  captionRow->addWidget(count_);
  captionRow->addStretch(1);
  captionRow->addWidget(new AppText(QStringLiteral("جدیدتر"), financeMutedStyle(), 1, captions_));
  column->addWidget(captions_);
  // Puts the card in its empty state, so it is complete before the first real list arrives.
  setTransactions({});
}

// Expects the newest item first, and hands the list on in that order to the helpers that pick the
// values and the sum. The sum, the chosen page and the captions are all set from the same list, so
// they agree after each call.
void FinanceIncomeChart::setTransactions(const QList<FinanceTransaction>& newestFirst) {
  const QList<double> values = incomeChartValues(newestFirst);
  sum_->setText(financeAmount(incomeChartSum(newestFirst), labels_.currency));
  const bool drawn = !lineChartIsEmpty(values);
  // An unchanged list is not set again, so a refresh with equal data leaves the chart alone. When
  // nothing can be drawn the chart keeps its earlier values behind the empty page.
  if (drawn && values != chart_->values()) chart_->setValues(values);
  area_->setCurrentIndex(drawn ? 0 : 1);
  // The captions depend on whether there are values and not on whether the chart is drawn, so
  // values that lineChartIsEmpty rejects still show their count under the empty text.
  captions_->setVisible(!values.isEmpty());
  count_->setText(values.isEmpty() ? QString()
                                   : toPersianDigits(QString::number(values.size())) + QLatin1Char(' ') + labels_.unitLabel +
                                         QStringLiteral(" اخیر"));
}

bool FinanceIncomeChart::showsChart() const { return area_->currentIndex() == 0; }
QString FinanceIncomeChart::sumText() const { return sum_->text(); }
// isVisibleTo asks whether the row would show if this card did, so the answer is right even before
// the window is on screen.
QString FinanceIncomeChart::countCaption() const { return captions_->isVisibleTo(this) ? count_->text() : QString(); }

// --- FinanceIncomeBreakdown ----------------------------------------------------------------

class FinanceBreakdownRow : public QWidget {
 public:
  static constexpr int kPercentSlot = 34;
  FinanceBreakdownRow(const FinanceBar& bar, const QString& currency, QWidget* parent)
      : QWidget(parent), color_(financeToneColor(bar.tone)), currency_(currency) {
    setObjectName(QStringLiteral("financeBreakdownRow"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(AppSpacing::sm);
    QBoxLayout* line = financeRow(AppSpacing::sm);
    label_ = new AppText(bar.label, financeMutedStyle(), 1, this);
    line->addWidget(label_, 1);
    amount_ = new AnimatedNumberText(financeAmount(0, currency), AppTextStyles::size13.c(AppColors::textPrimary), this);
    line->addWidget(amount_);
    percent_ = new AppText(QString(), AppTextStyles::size12.c(color_), 1, this);
    // A fixed slot keeps the amounts of all rows ending at the same place, whatever the length of
    // the percent text.
    percent_->setFixedWidth(kPercentSlot);
    percent_->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
    line->addWidget(percent_);
    column->addLayout(line);
    track_ = new QWidget(this);
    track_->setFixedHeight(6);
    column->addWidget(track_);
    // The track is a plain QWidget without a paint handler of its own; this filter is what draws
    // it.
    track_->installEventFilter(this);
  }

  // `denominator` is the amount that counts as a full bar. The colour is not updated here: it
  // stays as the constructor took it from the bar's tone.
  void set(const FinanceBar& bar, double denominator) {
    label_->setText(bar.label);
    share_ = breakdownShare(bar.amount, denominator);
    amount_->setText(financeAmount(bar.amount, currency_));
    percent_->setText(sharePercent(share_));
    // share_ is a plain number Qt knows nothing about, so the track has to be asked to repaint.
    track_->update();
  }
  FinanceIncomeBreakdown::BarView view() const { return {label_->text(), amount_->text(), percent_->text(), share_}; }

 protected:
  // Draws the bar in the track's paint event: first the whole track in the border colour, then the
  // filled part over it. A share of 0 or less leaves the bare track.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == track_ && event->type() == QEvent::Paint) {
      QPainter painter(track_);
      painter.setRenderHint(QPainter::Antialiasing);
      painter.setPen(Qt::NoPen);
      const QRectF box(track_->rect());
      painter.setBrush(AppColors::border.resolved());
      painter.drawRoundedRect(box, 3, 3);
      if (share_ > 0) {
        QRectF filled(box.x(), box.y(), box.width() * share_, box.height());
        // The fill grows from the reading side. With a share of 0.25 on a track 200 wide it is 50
        // wide and covers 0 to 50, or 150 to 200 in a right-to-left layout.
        if (layoutDirection() == Qt::RightToLeft) filled.moveRight(box.right());
        painter.setBrush(color_.resolved());
        painter.drawRoundedRect(filled, 3, 3);
      }
      // The event ends here, so the track's own handling does not run after the drawing.
      return true;
    }
    return QWidget::eventFilter(watched, event);
  }

 private:
  AdaptiveColor color_;
  QString currency_;
  AppText* label_;
  AnimatedNumberText* amount_;
  AppText* percent_;
  QWidget* track_;
  double share_ = 0;
};

FinanceIncomeBreakdown::FinanceIncomeBreakdown(FinanceLabels labels, QWidget* parent)
    : QWidget(parent), labels_(std::move(labels)) {
  setObjectName(QStringLiteral("financeIncomeBreakdown"));
  FinanceSurface* surface = FinanceSurface::inside(this);
  QVBoxLayout* column = surface->column();
  column->addWidget(new AppText(QStringLiteral("جزئیات درآمد"), financeTitleStyle(), 1, surface));
  auto tilesRow = [&](FinanceFigureTile* a, FinanceFigureTile* b) {
    QBoxLayout* row = financeRow(AppSpacing::md);
    row->addWidget(a, 1);
    row->addWidget(b, 1);
    column->addLayout(row);
  };
  total_ = new FinanceFigureTile(QStringLiteral("مبلغ کل"), QString(), AppColors::brand, surface);
  count_ = new FinanceFigureTile(QStringLiteral("تعداد ") + labels_.listTitle, QString(), AppColors::violet, surface);
  tilesRow(total_, count_);
  net_ = new FinanceFigureTile(QStringLiteral("سهم شما"), QString(), AppColors::success, surface);
  net_->setObjectName(QStringLiteral("financeBreakdownShare"));
  site_ = new FinanceFigureTile(labels_.platformShareLabel, QString(), AppColors::danger, surface);
  site_->setObjectName(QStringLiteral("financeBreakdownCommission"));
  tilesRow(net_, site_);
  lines_ = new QVBoxLayout;
  lines_->setSpacing(AppSpacing::sm);
  column->addLayout(lines_);
  // The layout already puts its spacing once between neighbours, and a spacer adds to that.
  // Subtracting it makes the whole gap 20: with a spacing of 12 the spacer would be 8. The gap is
  // the same when lines_ is empty.
  column->addSpacing(20 - column->spacing());
  // As with the tiles, the bars for empty data decide how many rows exist; setData fills those and
  // creates no others.
  const QList<FinanceBar> bars = breakdownBars(FinanceData{}, labels_);
  for (int i = 0; i < bars.size(); ++i) {
    auto* row = new FinanceBreakdownRow(bars[i], labels_.currency, surface);
    bars_ << row;
    column->addWidget(row);
    // The same subtraction makes the gap between two bars exactly lg; the last bar gets none after
    // it.
    if (i + 1 < bars.size()) column->addSpacing(AppSpacing::lg - column->spacing());
  }
  setData(FinanceData{});
}

void FinanceIncomeBreakdown::setData(const FinanceData& data) {
  total_->setValue(financeAmount(data.totalIncome, labels_.currency));
  count_->setValue(toPersianDigits(QString::number(data.itemCount)) + QLatin1Char(' ') + labels_.unitLabel);
  net_->setValue(financeAmount(data.netIncome(), labels_.currency));
  site_->setValue(financeAmount(data.siteShare, labels_.currency));
  // shownLines_ records what the layout holds now. Comparing with it spares the widgets on a
  // refresh that brings the same lines, so it must change together with the layout.
  if (data.breakdown != shownLines_) {
    shownLines_ = data.breakdown;
    clearLayout(lines_);
    for (const FinanceAmountLine& line : shownLines_) lines_->addWidget(financeDetailLine(line, labels_.currency));
  }
  // One denominator serves all bars, which makes their lengths comparable with each other.
  const double denominator = breakdownDenominator(data);
  const QList<FinanceBar> bars = breakdownBars(data, labels_);
  for (int i = 0; i < bars.size() && i < bars_.size(); ++i) bars_[i]->set(bars[i], denominator);
}

QList<FinanceIncomeBreakdown::BarView> FinanceIncomeBreakdown::bars() const {
  QList<BarView> out;
  for (const FinanceBreakdownRow* row : bars_) out << row->view();
  return out;
}

}  // namespace brivel
