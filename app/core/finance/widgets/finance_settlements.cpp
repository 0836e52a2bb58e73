/*
 * Shows what is payable, the list of past settlements and the full record of one of them. Data
 * enters through setData and setSettlements; the history keeps its own list, rebuilds its rows
 * when the data or the expanded state changes, and passes a settlement to the callback given at
 * construction when its details button is pressed. The details widget takes its settlement once
 * and has no layout: heightForWidth and resizeEvent stack the same three blocks, both through
 * arrangeTiles. In the history and the details alike, an empty tracking code marks a settlement as
 * still under review.
 */
#include "app/core/finance/widgets/finance_settlements.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QPainter>
#include <QStyle>
#include <QVBoxLayout>

#include "app/core/design/app_radius.h"
#include "app/core/design/app_styles.h"
#include "app/core/finance/finance_format.h"
#include "app/core/finance/widgets/finance_parts.h"
#include "app/core/motion/animated_number_text.h"
#include "app/core/theme/app_colors.h"
#include "app/core/utils/bidi.h"
#include "app/core/utils/digits.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_dialog_frame.h"
#include "app/core/widgets/app_icon_box.h"
#include "app/core/widgets/app_icon_button.h"
#include "app/core/widgets/app_toast.h"
#include "app/core/widgets/tinted_frame.h"
#include "app/core/widgets/virtual_rows.h"
#include "app/core/widgets/widget_support.h"

namespace brivel {

namespace {

const QString& notRecorded() {
  static const QString text = QStringLiteral("ثبت نشده");
  return text;
}

QWidget* heading(AppIcon icon, const QString& title, QWidget* parent) {
  auto* row = new QWidget(parent);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(AppSpacing::sm);
  layout->addWidget(new AppIconBox(icon, 32, AppColors::success, {}, row));
  layout->addWidget(new AppText(title, AppTextStyles::size14.c(AppColors::textPrimary), 1, row), 1);
  return row;
}

}  // namespace

// --- FinanceSettlementOverview -------------------------------------------------------------

FinanceSettlementOverview::FinanceSettlementOverview(FinanceLabels labels, QWidget* parent)
    : QWidget(parent), labels_(std::move(labels)) {
  setObjectName(QStringLiteral("financeSettlementOverview"));
  FinanceSurface* surface = FinanceSurface::inside(this);
  QVBoxLayout* column = surface->column();
  column->addWidget(heading(AppIcon::banknote, QStringLiteral("تسویه درآمد"), surface));
  QBoxLayout* line = financeRow(AppSpacing::sm);
  line->addWidget(new AppText(QStringLiteral("مبلغ قابل تسویه"), financeMutedStyle(), 1, surface), 1);
  payable_ = new AnimatedNumberText(financeAmount(0, labels_.currency), AppTextStyles::size16.c(AppColors::success), surface);
  payable_->setObjectName(QStringLiteral("financePayable"));
  line->addWidget(payable_);
  column->addLayout(line);
  auto* note = new TintedFrame(TintedFrameStyle{AppColors::warning, 0.08, AppColors::warning, 0.3, AppRadius::md}, surface);
  auto* noteLayout = new QVBoxLayout(note);
  noteLayout->setContentsMargins(AppSpacing::md, AppSpacing::sm, AppSpacing::md, AppSpacing::sm);
  noteLayout->addWidget(new AppText(QStringLiteral("تسویه درآمدهای تأییدشده پس از بررسی توسط واحد مالی انجام می\u200cشود."),
                                    AppTextStyles::size12.c(AppColors::warning), 0, note));
  column->addWidget(note);
  AppButtonStyle style = AppButtonStyle::of(AppButtonVariant::primary, AppButtonSize::large);
  style.height = 44;
  request_ = new AppButton(QStringLiteral("درخواست تسویه"), style, surface);
  request_->setObjectName(QStringLiteral("financeRequestSettlement"));
  request_->setIcon(AppIcon::banknote);
  request_->setExpand(true);
  request_->setEnabled(false);
  column->addWidget(request_);
}

void FinanceSettlementOverview::setData(const FinanceData& data) {
  payable_->setText(financeAmount(data.payableAmount, labels_.currency));
}

QString FinanceSettlementOverview::payableText() const { return payable_->text(); }

// --- FinanceSettlementsHistory -------------------------------------------------------------

FinanceSettlementsHistory::FinanceSettlementsHistory(FinanceLabels labels, DetailsAction onDetails, QWidget* parent)
    : QWidget(parent), labels_(std::move(labels)), onDetails_(std::move(onDetails)) {
  setObjectName(QStringLiteral("financeSettlementsHistory"));
  FinanceSurface* surface = FinanceSurface::inside(this);
  QVBoxLayout* column = surface->column();
  column->addWidget(new AppText(QStringLiteral("تاریخچه تسویه\u200cها"), financeTitleStyle(), 1, surface));
  // rows_ holds nothing but the rows and rules that redraw makes. The toggle goes into the outer
  // column, so clearLayout(rows_) does not delete the button whose press started the rebuild.
  rows_ = new QVBoxLayout;
  rows_->setSpacing(AppSpacing::sm);
  column->addLayout(rows_);
  toggle_ = new AppButton(QString(), AppButtonVariant::secondary, AppButtonSize::medium, surface);
  toggle_->setObjectName(QStringLiteral("financeSettlementsToggle"));
  toggle_->setExpand(true);
  connect(toggle_, &AppButton::pressed, this, [this] { setExpanded(!expanded_); });
  column->addWidget(toggle_);
}

// The expanded state is kept, so new data does not fold a list the user has opened. An empty list
// leaves no rows and hides the toggle.
void FinanceSettlementsHistory::setSettlements(const QList<FinanceSettlement>& settlements) {
  settlements_ = settlements;
  redraw();
}

void FinanceSettlementsHistory::setExpanded(bool expanded) {
  if (expanded == expanded_) return;
  expanded_ = expanded;
  redraw();
}

int FinanceSettlementsHistory::shownRows() const { return int(details_.size()); }

// Null for an index past the shown rows, such as a settlement hidden by the collapsed list. The
// pointer is good until the next redraw, which replaces the buttons.
AppButton* FinanceSettlementsHistory::detailsButton(int index) const {
  return index >= 0 && index < details_.size() ? details_[index] : nullptr;
}

void FinanceSettlementsHistory::redraw() {
  // The old widgets are queued for deletion here, so details_ has to be emptied with them or it
  // would keep pointers that soon dangle.
  clearLayout(rows_);
  details_.clear();
  const int shown = expanded_ ? int(settlements_.size()) : std::min<int>(kCollapsedRows, int(settlements_.size()));
  for (int i = 0; i < shown; ++i) {
    const FinanceSettlement& item = settlements_[i];
    if (i > 0) rows_->addWidget(horizontalRule());
    // Made without a parent; rows_ sits inside the surface's layout, so addWidget at the end of
    // the loop body gives the row its parent and owner.
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("financeSettlementRow"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, AppSpacing::xs, 0, AppSpacing::xs);
    layout->setSpacing(AppSpacing::md);
    layout->addWidget(new AppIconBox(AppIcon::card, 36, AppColors::info, {}, row));
    auto* middle = new QVBoxLayout;
    middle->setSpacing(AppSpacing::xxs);
    middle->addWidget(new AnimatedNumberText(financeAmount(item.amount, labels_.currency),
                                             AppTextStyles::size13.c(AppColors::textPrimary), row));
    const QString date = financeDate(item.date);
    middle->addWidget(new AppText(date.isEmpty() ? QStringLiteral("تاریخ ثبت نشده") : date, financeMutedStyle(), 1, row));
    layout->addLayout(middle, 1);
    auto* end = new QVBoxLayout;
    end->setSpacing(0);
    const bool tracked = !item.trackingCode.isEmpty();
    // isolate keeps a code of Latin letters and digits from being reordered by the Persian word
    // before it.
    auto* state = new AppText(tracked ? QStringLiteral("کد ") + isolate(item.trackingCode) : QStringLiteral("در حال بررسی"),
                              AppTextStyles::size12.c(tracked ? AppColors::success : AppColors::warning), 1, row);
    state->setObjectName(QStringLiteral("financeSettlementState"));
    state->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
    end->addWidget(state);
    AppButton* details = appTextButton(QStringLiteral("جزئیات"), AppColors::brand);
    details->setObjectName(QStringLiteral("financeSettlementDetails"));
    // item is a reference into settlements_, but the capture copies the settlement, so a press
    // still has valid data after the list is replaced. Without a callback the press does nothing.
    connect(details, &AppButton::pressed, this, [this, item] {
      if (onDetails_) onDetails_(item);
    });
    end->addWidget(details, 0, Qt::AlignTrailing);
    layout->addLayout(end);
    details_ << details;
    rows_->addWidget(row);
  }
  // At exactly kCollapsedRows both states show the same rows, so the button appears from one more
  // on. It stays while expanded, as the way back to the short list.
  toggle_->setVisible(settlements_.size() > kCollapsedRows);
  toggle_->setLabel(expanded_ ? QStringLiteral("نمایش کمتر") : QStringLiteral("مشاهده همه تسویه\u200cها"));
  toggle_->setTrailing(expanded_ ? std::nullopt : std::optional(AppIcon::chevronDown));
}

// --- FinanceSettlementDetails --------------------------------------------------------------

namespace {

// An outlined tile with its icon at the top, so a value that takes two lines grows downward beside
// it. leftToRight puts the value through isolate, for numbers that must keep their order inside
// Persian text.
class DetailTile : public TintedFrame {
 public:
  DetailTile(AppIcon icon, const QString& label, const QString& value, bool leftToRight, QWidget* parent)
      : TintedFrame(financeTileLook(false), parent) {
    setObjectName(QStringLiteral("financeDetailTile"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(AppSpacing::md, AppSpacing::sm, AppSpacing::md, AppSpacing::sm);
    row->setSpacing(AppSpacing::sm);
    row->addWidget(new AppIconView(icon, 18, AppColors::textSecondary, this), 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setSpacing(AppSpacing::xxs);
    column->addWidget(new AppText(label, financeMutedStyle(), 1, this));
    column->addWidget(new AppText(leftToRight ? isolate(value) : value, AppTextStyles::size13.c(AppColors::textPrimary), 2, this));
    row->addLayout(column, 1);
  }

};

// A tinted box of a colour with the given layout content.
TintedFrame* tintedBox(AdaptiveColor color, QWidget* parent) {
  return new TintedFrame(TintedFrameStyle{color, 0.08, color, 0.3, AppRadius::md}, parent);
}

constexpr int kTileGap = 10;
constexpr int kBlockGap = AppSpacing::lg;

}  // namespace

FinanceSettlementDetails::FinanceSettlementDetails(FinanceSettlement settlement, FinanceLabels labels, QWidget* parent)
    : QWidget(parent), settlement_(std::move(settlement)), labels_(std::move(labels)) {
  setObjectName(QStringLiteral("financeSettlementSheet"));
  // With no layout installed, QWidget::hasHeightForWidth answers from this flag. A parent such as
  // FinanceSheetFrame asks it before calling heightForWidth and would otherwise fall back to the
  // size hint.
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);

  TintedFrame* amount = tintedBox(AppColors::success, this);
  auto* amountRow = new QHBoxLayout(amount);
  amountRow->setContentsMargins(AppSpacing::md, AppSpacing::md, AppSpacing::md, AppSpacing::md);
  amountRow->setSpacing(AppSpacing::md);
  amountRow->addWidget(new AppIconBox(AppIcon::banknote, 40, AppColors::success, {}, amount));
  auto* amountColumn = new QVBoxLayout;
  amountColumn->addWidget(new AppText(QStringLiteral("مبلغ ثبت\u200cشده در تسویه"), financeMutedStyle(), 1, amount));
  auto* value = new AnimatedNumberText(financeAmount(settlement_.amount, labels_.currency),
                                       AppTextStyles::size20.c(AppColors::success), amount);
  value->setObjectName(QStringLiteral("financeSettlementAmount"));
  amountColumn->addWidget(value);
  amountRow->addLayout(amountColumn, 1);
  amountBox_ = amount;

  const QString date = financeDate(settlement_.date);
  // The order matters: the icons below are matched by index, and the tile loop passes entries 4
  // and 5, the card and the sheba number, as left to right. Holder, card and sheba are tested for
  // empty before any formatting, so the formatters are not given an empty string.
  tileTexts_ = {
      {QStringLiteral("تاریخ تسویه"), date.isEmpty() ? notRecorded() : date},
      {QStringLiteral("تعداد رزروهای تسویه\u200cشده"), toPersianDigits(QString::number(settlement_.itemCount)) + QStringLiteral(" مورد")},
      {QStringLiteral("بانک مقصد"), settlement_.bankName},
      {QStringLiteral("دارنده کارت"), settlement_.cardHolderName.isEmpty() ? notRecorded() : settlement_.cardHolderName},
      {QStringLiteral("کارت مقصد"), settlement_.cardNumber.isEmpty() ? notRecorded() : isolate(maskedCard(settlement_.cardNumber))},
      {QStringLiteral("شماره شبا"), settlement_.shebaNumber.isEmpty() ? notRecorded() : formatSheba(settlement_.shebaNumber)},
  };
  // One icon per entry of tileTexts_; an entry added without an icon would make the loop read past
  // this array.
  const AppIcon icons[] = {AppIcon::calendar, AppIcon::document, AppIcon::home, AppIcon::user, AppIcon::card, AppIcon::banknote};
  tileArea_ = new QWidget(this);
  for (int i = 0; i < tileTexts_.size(); ++i)
    tiles_ << new DetailTile(icons[i], tileTexts_[i].first, tileTexts_[i].second, i >= 4, tileArea_);

  const bool tracked = !settlement_.trackingCode.isEmpty();
  TintedFrame* tracking = tintedBox(tracked ? AppColors::brand : AppColors::warning, this);
  tracking->setObjectName(QStringLiteral("financeTrackingBox"));
  auto* trackingRow = new QHBoxLayout(tracking);
  trackingRow->setContentsMargins(AppSpacing::md, AppSpacing::md, AppSpacing::md, AppSpacing::md);
  auto* trackingColumn = new QVBoxLayout;
  trackingColumn->addWidget(new AppText(QStringLiteral("کد پیگیری بانکی"), financeMutedStyle(), 1, tracking));
  auto* code = new AppText(tracked ? isolate(settlement_.trackingCode) : QStringLiteral("در حال بررسی"),
                           AppTextStyles::size14.c(tracked ? AppColors::textPrimary : AppColors::warning), 1, tracking);
  code->setObjectName(QStringLiteral("financeTrackingCode"));
  trackingColumn->addWidget(code);
  trackingRow->addLayout(trackingColumn, 1);
  // The button is made only when there is a code, so a press cannot put an empty text on the
  // clipboard.
  if (tracked) {
    auto* copy = new AppIconButton(AppIcon::clipboard, QStringLiteral("کپی کد پیگیری"), {}, tracking);
    copy->setObjectName(QStringLiteral("financeTrackingCopy"));
    connect(copy, &AppIconButton::pressed, this, &FinanceSettlementDetails::copyTrackingCode);
    trackingRow->addWidget(copy);
    copy_ = copy;
  }
  trackingBox_ = tracking;
}

void FinanceSettlementDetails::copyTrackingCode() {
  // Copies the stored code, not the isolated text on screen, so no marks added for display end up
  // where it is pasted.
  QApplication::clipboard()->setText(settlement_.trackingCode);
  // Only while the sheet is still shown.
  if (isVisible()) showAppToast(this, QStringLiteral("کد پیگیری کپی شد."));
}

// Applies the same threshold as arrangeTiles to the current width; the two must change together.
int FinanceSettlementDetails::tilesPerLine() const { return width() >= kTwoTilesWidth ? 2 : 1; }

QList<std::pair<QString, QString>> FinanceSettlementDetails::tiles() const { return tileTexts_; }

int FinanceSettlementDetails::arrangeTiles(int width, bool apply) const {
  const bool two = width >= kTwoTilesWidth;
  const int tileWidth = two ? (width - kTileGap) / 2 : width;
  int y = 0;
  for (int i = 0; i < tiles_.size(); i += two ? 2 : 1) {
    int lineHeight = 0;
    // The line's height has to be known before either tile is placed, since both get the height of
    // the taller one. The i + k test covers an odd count, whose last line holds one tile.
    for (int k = 0; k < (two ? 2 : 1) && i + k < tiles_.size(); ++k) lineHeight = std::max(lineHeight, naturalHeight(tiles_[i + k], tileWidth));
    for (int k = 0; k < (two ? 2 : 1) && i + k < tiles_.size(); ++k) {
      if (!apply) continue;
      const QRect box(k * (tileWidth + kTileGap), y, tileWidth, lineHeight);
      // Positions are worked out left to right and visualRect mirrors them for right to left: in a
      // width of 610 the first 300 wide tile moves from 0 to 310. The mirroring is horizontal, so
      // a bounding height of 1 is enough.
      tiles_[i + k]->setGeometry(QStyle::visualRect(layoutDirection(), QRect(0, 0, width, 1), box));
    }
    y += lineHeight + kTileGap;
  }
  // Takes back the gap added after the last line; with no tiles none was added, and the result
  // would be -10.
  return tiles_.isEmpty() ? 0 : y - kTileGap;
}

// Must add up the same blocks and gaps as resizeEvent; otherwise the height asked for would cut
// off the tracking box or leave space under it.
int FinanceSettlementDetails::heightForWidth(int width) const {
  return naturalHeight(amountBox_, width) + kBlockGap + arrangeTiles(width, false) + kBlockGap + naturalHeight(trackingBox_, width);
}

void FinanceSettlementDetails::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const int w = width();
  int y = 0;
  const int amountHeight = naturalHeight(amountBox_, w);
  amountBox_->setGeometry(0, y, w, amountHeight);
  y += amountHeight + kBlockGap;
  // Places the tiles and returns their height in one call. Their coordinates are relative to
  // tileArea_, so they can be set before the area itself is moved.
  const int tilesHeight = arrangeTiles(w, true);
  tileArea_->setGeometry(0, y, w, tilesHeight);
  y += tilesHeight + kBlockGap;
  trackingBox_->setGeometry(0, y, w, naturalHeight(trackingBox_, w));
}

}  // namespace brivel
