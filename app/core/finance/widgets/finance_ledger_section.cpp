/*
 * Shows the ledger: period and status chips, four totals, a monthly summary and the transaction
 * rows, with a CSV copy of the filtered items. State flows one way: a setter stores its value,
 * refilter turns items_ into passing_, a list of indexes into items_, and redraw brings the
 * widgets in line with both. Showing more or fewer rows changes no filter and goes straight to
 * redraw. Rows are views that bind refills for other transactions, so the section keeps its data
 * in the lists and not in the rows.
 */
#include "app/core/finance/widgets/finance_ledger_section.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include "app/core/design/app_radius.h"
#include "app/core/finance/finance_format.h"
#include "app/core/finance/widgets/finance_lazy_rows.h"
#include "app/core/finance/widgets/finance_parts.h"
#include "app/core/motion/animated_number_text.h"
#include "app/core/platform/clock.h"
#include "app/core/theme/app_colors.h"
#include "app/core/utils/digits.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_chip_row.h"
#include "app/core/widgets/app_choice_chip.h"
#include "app/core/widgets/app_hint.h"
#include "app/core/widgets/app_icon_button.h"
#include "app/core/widgets/app_toast.h"
#include "app/core/widgets/status_badge.h"
#include "app/core/widgets/tinted_frame.h"
#include "app/core/widgets/widget_support.h"

namespace brivel {

namespace {

QString persianCount(qsizetype n) { return toPersianDigits(QString::number(n)); }

// A chip row on the card's own surface.
AppChipRow* chipRow(const QList<QWidget*>& chips, QWidget* parent) {
  return new AppChipRow(chips, 0, AppChipRow::kChipHeight, parent);
}

}  // namespace

// --- FinanceTransactionRow -----------------------------------------------------------------

FinanceTransactionRow::FinanceTransactionRow(const FinanceLabels& labels, QWidget* parent) : QWidget(parent), labels_(labels) {
  setObjectName(QStringLiteral("financeTransactionRow"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(AppSpacing::md, AppSpacing::md, AppSpacing::md, AppSpacing::md);
  column->setSpacing(AppSpacing::sm);
  QBoxLayout* head = financeRow(AppSpacing::sm);
  title_ = new AppText(QString(), AppTextStyles::size13.c(AppColors::textPrimary), 1, this);
  head->addWidget(title_, 1);
  badge_ = new StatusBadge(QString(), AppColors::warning, {}, this);
  // Whether the badge shows depends on the labels alone and is settled here; bind touches its text
  // and colour only when it is in use.
  badge_->setVisible(labels_.showSettlement);
  head->addWidget(badge_);
  column->addLayout(head);
  caption_ = new AppText(QString(), financeMutedStyle(), 2, this);
  column->addWidget(caption_);
  QBoxLayout* amounts = financeRow(AppSpacing::md);
  // This order gives amounts_ its meaning: 0 is the total, 1 the platform's share, 2 the
  // provider's share. bind fills the boxes by these indexes.
  const AdaptiveColor colors[] = {AppColors::textPrimary, AppColors::danger, AppColors::success};
  for (const AdaptiveColor& color : colors) {
    auto* box = new QWidget(this);
    auto* stack = new QVBoxLayout(box);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(AppSpacing::xxs);
    auto* label = new AppText(QString(), AppTextStyles::size11.c(AppColors::textSecondary), 1, box);
    auto* value = new AnimatedNumberText(QString(), AppTextStyles::size13.c(color), box);
    stack->addWidget(label);
    stack->addWidget(value);
    amounts->addWidget(box, 1);
    amounts_.append({box, label, value});
  }
  column->addLayout(amounts);
  extras_ = new QVBoxLayout;
  extras_->setSpacing(AppSpacing::sm);
  column->addLayout(extras_);
}

// The same row is bound to one transaction after another, so each visible part has to be set on
// every call, also when the item lacks it. Anything skipped would still show the previous
// transaction.
void FinanceTransactionRow::bind(const FinanceTransaction& item) {
  title_->setText(item.code.isEmpty() ? item.description : labels_.unitLabel + QLatin1Char(' ') + item.code);
  if (labels_.showSettlement) {
    badge_->setLabel(item.settled ? QStringLiteral("تسویه\u200cشده") : QStringLiteral("قابل تسویه"));
    badge_->setColor(item.settled ? AppColors::info : AppColors::warning);
  }
  // Date, customer and status are left out when empty, so no separator stands without a text
  // beside it. The kind is added each time: the item's own label if it has one, else one of two
  // words chosen by isPansion.
  QStringList parts;
  if (const QString date = financeDate(item.date); !date.isEmpty()) parts << date;
  if (!item.customerName.isEmpty()) parts << item.customerName;
  parts << item.kindLabel.value_or(item.isPansion ? QStringLiteral("پانسیون") : QStringLiteral("خدمت"));
  if (!item.statusLabel.isEmpty()) parts << item.statusLabel;
  caption_->setText(parts.join(QStringLiteral(" · ")));

  // With a platform share of 20 out of 100, three boxes show 100, 20 and 80 if the item gives 80
  // as the provider's share. With a platform share of 0 the middle box hides and the last one is
  // labelled simply as the amount. The shares are shown as the item states them; nothing is
  // subtracted here.
  const bool shared = item.siteShare > 0;
  amounts_[0].label->setText(QStringLiteral("مبلغ کل"));
  amounts_[0].value->setText(financeAmount(item.totalAmount, labels_.currency));
  amounts_[1].box->setVisible(shared);
  amounts_[1].label->setText(labels_.platformShareLabel);
  amounts_[1].value->setText(financeAmount(item.siteShare, labels_.currency));
  amounts_[2].label->setText(shared ? QStringLiteral("سهم شما") : QStringLiteral("مبلغ"));
  amounts_[2].value->setText(financeAmount(item.providerShare, labels_.currency));

  // The comparison is with what the layout holds now, which may come from another transaction.
  // Equal lines and warning keep the widgets; otherwise both are rebuilt together, with the
  // warning last.
  if (item.lines != shownLines_ || item.warning != shownWarning_) {
    shownLines_ = item.lines;
    shownWarning_ = item.warning;
    clearLayout(extras_);
    for (const FinanceAmountLine& line : shownLines_) extras_->addWidget(financeDetailLine(line, labels_.currency, this));
    if (shownWarning_) extras_->addWidget(new AppHint(*shownWarning_, AppHintTone::warning, this));
  }
}

QString FinanceTransactionRow::title() const { return title_->text(); }
QString FinanceTransactionRow::caption() const { return caption_->text(); }
// Empty when the labels hide the badge; isVisibleTo gives this answer even while the row itself is
// not on screen.
QString FinanceTransactionRow::badge() const { return badge_->isVisibleTo(this) ? badge_->label() : QString(); }
QStringList FinanceTransactionRow::amountLabels() const {
  QStringList out;
  for (const Amount& amount : amounts_)
    if (amount.box->isVisibleTo(this)) out << amount.label->text();
  return out;
}

// --- FinanceLedgerSection ------------------------------------------------------------------

namespace {

class RowFrame : public TintedFrame {
 public:
  explicit RowFrame(QWidget* parent) : TintedFrame(financeTileLook(), parent) {}
};

}  // namespace

FinanceLedgerSection::FinanceLedgerSection(FinanceLabels labels, Clock& clock, QWidget* parent)
    : QWidget(parent), labels_(std::move(labels)), clock_(clock) {
  setObjectName(QStringLiteral("financeLedger"));
  FinanceSurface* surface = FinanceSurface::inside(this);
  QVBoxLayout* column = surface->column();

  QBoxLayout* head = financeRow(AppSpacing::sm);
  title_ = new AppText(QString(), financeTitleStyle(), 1, surface);
  title_->setObjectName(QStringLiteral("financeLedgerTitle"));
  head->addWidget(title_, 1);
  copy_ = new AppIconButton(AppIcon::clipboard, QStringLiteral("کپی خروجی CSV برای حسابداری"), {}, surface);
  copy_->setObjectName(QStringLiteral("financeCsvCopy"));
  connect(copy_, &AppIconButton::pressed, this, &FinanceLedgerSection::copyCsv);
  head->addWidget(copy_);
  column->addLayout(head);

  QList<QWidget*> periodChips;
  for (const FinancePeriod period : kFinancePeriods) {
    auto* chip = new AppChoiceChip(financePeriodLabel(period), period == period_, AppColors::brand);
    // The period is captured by value, as the loop variable is gone when the chip is tapped. The
    // tap changes no chip directly: redraw selects the right one from period_.
    connect(chip, &AppChoiceChip::tapped, this, [this, period] { setPeriod(period); });
    // The member list keeps the order of kFinancePeriods, by which redraw matches chips to
    // periods.
    periodChips_ << chip;
    periodChips << chip;
  }
  column->addWidget(chipRow(periodChips, surface));
  // Without settlements there are no status chips: statusChips_ stays empty, and setFilter refuses
  // changes, so no filter can be active that the user can't see.
  if (labels_.showSettlement) {
    QList<QWidget*> statusChips;
    const std::pair<FinanceFilter, QString> filters[] = {{FinanceFilter::all, QStringLiteral("همه")},
                                                         {FinanceFilter::payable, QStringLiteral("قابل تسویه")},
                                                         {FinanceFilter::settled, QStringLiteral("تسویه\u200cشده")}};
    for (const auto& [filter, label] : filters) {
      auto* chip = new AppChoiceChip(label, filter == filter_, AppColors::warning);
      connect(chip, &AppChoiceChip::tapped, this, [this, filter] { setFilter(filter); });
      statusChips_ << chip;
      statusChips << chip;
    }
    column->addWidget(chipRow(statusChips, surface));
  }

  // The tiles fill a two by two grid, with 2 * r + c as the index: row 1, column 0 is index 2, the
  // provider's share. Titles, object names and the values set in redraw all follow this order, so
  // a tile can be moved only by changing all three.
  const std::pair<QString, AdaptiveColor> tiles[] = {{QStringLiteral("مبلغ کل"), AppColors::brand},
                                                     {QStringLiteral("تعداد"), AppColors::violet},
                                                     {QStringLiteral("سهم شما"), AppColors::success},
                                                     {labels_.platformShareLabel, AppColors::danger}};
  for (int r = 0; r < 2; ++r) {
    QBoxLayout* row = financeRow(AppSpacing::md);
    for (int c = 0; c < 2; ++c) {
      auto* tile = new FinanceFigureTile(tiles[2 * r + c].first, QString(), tiles[2 * r + c].second, surface);
      static const char* const names[] = {"financeLedgerTotal", "financeLedgerCount", "financeLedgerShare", "financeLedgerCommission"};
      tile->setObjectName(QLatin1String(names[2 * r + c]));
      totals_ << tile;
      row->addWidget(tile, 1);
    }
    column->addLayout(row);
  }

  summary_ = new TintedFrame(financeTileLook(), surface);
  summary_->setObjectName(QStringLiteral("financeMonthlySummary"));
  auto* summaryColumn = new QVBoxLayout(summary_);
  summaryColumn->setContentsMargins(AppSpacing::md, AppSpacing::md, AppSpacing::md, AppSpacing::md);
  summaryColumn->setSpacing(AppSpacing::sm);
  summaryColumn->addWidget(new AppText(QStringLiteral("خلاصه\u200cی ماهانه"), AppTextStyles::size13.c(AppColors::textPrimary), 1, summary_));
  summaryRows_ = new QVBoxLayout;
  summaryRows_->setSpacing(AppSpacing::xs);
  summaryColumn->addLayout(summaryRows_);
  column->addWidget(summary_);

  empty_ = new AppText(QStringLiteral("موردی در این بازه و وضعیت وجود ندارد"), financeMutedStyle(), 2, surface);
  empty_->setObjectName(QStringLiteral("financeLedgerEmpty"));
  empty_->setAlignment(Qt::AlignCenter);
  column->addWidget(empty_);
  rows_ = new FinanceLazyRows(AppSpacing::md, surface);
  rows_->setObjectName(QStringLiteral("financeLedgerRows"));
  column->addWidget(rows_);
  toggle_ = new AppButton(QString(), AppButtonVariant::secondary, AppButtonSize::medium, surface);
  toggle_->setObjectName(QStringLiteral("financeLedgerToggle"));
  connect(toggle_, &AppButton::pressed, this, [this] { setShowAll(!showAll_); });
  column->addWidget(toggle_);
  // There are no items yet, so this fills the texts, hides the toggle and shows the empty text
  // without any filtering.
  redraw();
}

// Period, filter and showAll_ are left as they are, so new data appears under the user's current
// choices. refilter has to follow at once, because the indexes in passing_ belong to the old list.
void FinanceLedgerSection::setTransactions(const QList<FinanceTransaction>& items) {
  items_ = items;
  refilter();
}

void FinanceLedgerSection::setPeriod(FinancePeriod period) {
  if (period == period_) return;
  period_ = period;
  refilter();
}

void FinanceLedgerSection::setFilter(FinanceFilter filter) {
  if (filter == filter_ || !labels_.showSettlement) return;
  filter_ = filter;
  refilter();
}

// Only the number of rows changes, not which items pass, so filtering again is not needed.
void FinanceLedgerSection::setShowAll(bool showAll) {
  if (showAll == showAll_) return;
  showAll_ = showAll;
  redraw();
}

void FinanceLedgerSection::refilter() {
  // The period is measured from the clock's time at this call. It is not measured again as time
  // passes, only with new items or another period or filter.
  passing_ = filterLedger(items_, period_, filter_, clock_.now());
  redraw();
}

// Brings each widget in line with items_, passing_ and the chosen chips. It can run at any time
// and any number of times, since it reads state and keeps only records of what is already shown.
void FinanceLedgerSection::redraw() {
  // The title counts all items, while the count tile below counts those that pass: 40 items of
  // which 12 pass give 40 here and 12 there.
  title_->setText(QStringLiteral("دفتر مالی ") + labels_.listTitle + QStringLiteral(" (") + persianCount(items_.size()) +
                  QLatin1Char(')'));
  copy_->setEnabled(!passing_.isEmpty());
  for (int i = 0; i < periodChips_.size(); ++i) periodChips_[i]->setSelected(kFinancePeriods[size_t(i)] == period_);
  // Must list the filters in the order the constructor made the status chips; the loop runs zero
  // times when there are none.
  const FinanceFilter filters[] = {FinanceFilter::all, FinanceFilter::payable, FinanceFilter::settled};
  for (int i = 0; i < statusChips_.size(); ++i) statusChips_[i]->setSelected(filters[i] == filter_);

  const FinanceLedgerTotals totals = ledgerTotals(items_, passing_);
  totals_[0]->setValue(financeAmount(totals.totalAmount, labels_.currency));
  totals_[1]->setValue(persianCount(totals.count) + QLatin1Char(' ') + labels_.unitLabel);
  totals_[2]->setValue(financeAmount(totals.providerShare, labels_.currency));
  totals_[3]->setValue(financeAmount(totals.siteShare, labels_.currency));

  // A week gets no monthly summary: its empty list clears the rows and hides the frame.
  const QList<FinanceMonthBucket> buckets = period_ == FinancePeriod::week ? QList<FinanceMonthBucket>{} : monthlySummary(items_, passing_);
  // The summary is rebuilt only when a bucket changed, so toggling the row count or refreshing
  // with equal data leaves it alone.
  if (buckets != shownBuckets_) {
    shownBuckets_ = buckets;
    clearLayout(summaryRows_);
    for (const FinanceMonthBucket& bucket : shownBuckets_) {
      QBoxLayout* row = financeRow(AppSpacing::sm);
      row->addWidget(new AppText(bucket.name, AppTextStyles::size12.c(AppColors::textPrimary), 1, summary_), 1);
      row->addWidget(new AppText(persianCount(bucket.count) + QStringLiteral(" مورد"), financeMutedStyle(), 1, summary_));
      auto* net = new AnimatedNumberText(financeAmount(bucket.net, labels_.currency), AppTextStyles::size12.c(AppColors::success), summary_);
      // A fixed width lines up the counts and amounts of all months in columns.
      net->setFixedWidth(118);
      net->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
      row->addWidget(net);
      summaryRows_->addLayout(row);
    }
  }
  summary_->setVisible(!shownBuckets_.isEmpty());

  // The number of rows, not of widgets: with 40 passing items and showAll_ set this is 40, yet the
  // lazy rows lay out only those near the visible part. When collapsed it is at most
  // kCollapsedRows.
  const int shown = showAll_ ? int(passing_.size()) : std::min<int>(kCollapsedRows, int(passing_.size()));
  empty_->setVisible(shown == 0);
  rows_->setVisible(shown > 0);
  // rowsBound_ is false on the first pass, when both counts are 0. That pass must still reset, so
  // that the row builder is in place before any rebind.
  if (shown == rows_->count() && rowsBound_) {
    rows_->rebind();  // same number of rows: measured heights and the page's scroll position stay
  } else {
    rowsBound_ = true;
    // The builder reads items_ and passing_ through `this` each time it runs, and holds no copy of
    // them. That is why a rebind is enough to show other transactions in the same number of rows.
    rows_->reset(shown, [this](QWidget* recycled, int row) -> QWidget* {
      QWidget* frame = recycled;
      // A recycled frame already contains its transaction row, so it is found again and reused; a
      // null one leads to a new frame with a row filling it.
      FinanceTransactionRow* view = frame ? frame->findChild<FinanceTransactionRow*>() : nullptr;
      if (!view) {
        frame = new RowFrame(rows_);
        auto* layout = new QVBoxLayout(frame);
        layout->setContentsMargins(0, 0, 0, 0);
        view = new FinanceTransactionRow(labels_, frame);
        layout->addWidget(view);
      }
      // Two steps: the row number picks an entry of passing_, and that entry picks the item. If
      // passing_ is [2, 5, 9], row 1 shows items_[5]. Both lookups need `shown` to be no larger
      // than passing_.
      view->bind(items_[passing_[row]]);
      return frame;
    });
  }
  // The toggle appears only when collapsing would hide something. showAll_ is kept while it is
  // hidden, so a filter that passes more items later opens in full again.
  toggle_->setVisible(passing_.size() > kCollapsedRows);
  toggle_->setLabel(showAll_ ? QStringLiteral("نمایش کمتر")
                             : QStringLiteral("مشاهده همه (") + persianCount(passing_.size()) + QLatin1Char(')'));
}

// Copies all passing items, also those the collapsed list doesn't show, so the text matches the
// totals above it.
void FinanceLedgerSection::copyCsv() {
  // The button is disabled in this case, but a direct call could still get here; it leaves the
  // clipboard as it was and shows no message.
  if (passing_.isEmpty()) return;
  QApplication::clipboard()->setText(ledgerCsv(items_, passing_, labels_));
  showAppToast(this, QStringLiteral("خروجی CSV کپی شد."), ToastType::success);
}

bool FinanceLedgerSection::showsMonthlySummary() const { return summary_->isVisibleTo(this); }
bool FinanceLedgerSection::showsEmptyText() const { return empty_->isVisibleTo(this); }
QStringList FinanceLedgerSection::totals() const {
  QStringList out;
  for (const FinanceFigureTile* tile : totals_) out << tile->value();
  return out;
}

}  // namespace brivel
