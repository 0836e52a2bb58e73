/*
 * Supplies the inputs of a result sheet: a status card to choose from, an amount field with a
 * running balance, and a yes-or-no question about an amount above the total. The card only reports
 * taps and moves focus between its siblings; the owner decides what is selected and calls
 * setSelected. In the amount field the typed text goes through finalAmountSummary, whose result
 * refresh writes to the label and value before changed is emitted. confirmAmountExceedsTotal
 * compares nothing itself: the caller decides when to ask, and only an explicit yes gives true.
 */
#include "app/core/reserves/presentation/display/result_sheet_widgets.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

#include "app/core/design/app_radius.h"
#include "app/core/design/app_text_styles.h"
#include "app/core/motion/animated_number_text.h"
#include "app/core/motion/focus_ring.h"
#include "app/core/presentation/overlay_host.h"
#include "app/core/reserves/domain/reserve_display_text.h"
#include "app/core/theme/app_colors.h"
#include "app/core/utils/input_formatters.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_dialog_frame.h"
#include "app/core/widgets/app_icon_box.h"
#include "app/core/widgets/app_text_field.h"
#include "app/core/widgets/tinted_frame.h"
#include "app/core/widgets/widget_support.h"

namespace brivel {

// --- status choice card ----------------------------------------------------------------------

StatusChoiceCard::StatusChoiceCard(QString label, AppIcon icon, AdaptiveColor color, bool selected, QWidget* parent)
    : QWidget(parent), color_(color), selected_(selected) {
  setObjectName(QStringLiteral("statusChoiceCard"));
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setAccessibleName(label);
  FocusRing::attach(this, AppRadius::md);
  setMinimumHeight(84);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(AppSpacing::sm, AppSpacing::md, AppSpacing::sm, AppSpacing::md);
  column->setSpacing(AppSpacing::sm);
  column->addWidget(new AppIconBox(icon, 36, color, AppIconBoxStyle{.iconSize = 18}), 0, Qt::AlignHCenter);
  // The text is moved away here, so the accessible name had to be set from it first.
  label_ = new AppText(std::move(label), AppTextStyles::size13, 1);
  label_->setAlignment(Qt::AlignCenter);
  column->addWidget(label_);
  setSelected(selected);
}

void StatusChoiceCard::setSelected(bool selected) {
  selected_ = selected;
  label_->setTextStyle(AppTextStyles::size13.c(selected ? AppColors::textPrimary : AppColors::textMuted));
  update();
}

void StatusChoiceCard::mouseReleaseEvent(QMouseEvent* event) {
  // A press that is dragged off the card and released outside does not count.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) Q_EMIT tapped();
}

void StatusChoiceCard::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
    event->accept();
    // A held key repeats; the repeats are accepted but do not tap again.
    if (!event->isAutoRepeat()) Q_EMIT tapped();
    return;
  }
  const bool forward = key == Qt::Key_Right || key == Qt::Key_Down;
  const bool backward = key == Qt::Key_Left || key == Qt::Key_Up;
  if ((forward || backward) && parentWidget()) {
    QList<StatusChoiceCard*> row;
    // Neighbours are the visible cards under the same parent, in child order, so cards must be
    // added to it in the order they are read.
    for (QObject* child : parentWidget()->children())
      if (auto* card = qobject_cast<StatusChoiceCard*>(child); card && card->isVisible()) row.append(card);
    // The row reads right to left: Left goes to the next card on screen.
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // Up and Down follow the order of the cards, while Left and Right depend on the layout
    // direction. Right to left, Left gives (true == true), so +1, and Right gives (false == true),
    // so -1; left to right the two swap.
    const int step = (key == Qt::Key_Right || key == Qt::Key_Left) ? ((key == Qt::Key_Left) == rtl ? 1 : -1) : (forward ? 1 : -1);
    const qsizetype to = row.indexOf(this) + step;
    // There is no wrapping: at either end the key goes on to the base class. A move changes the
    // focus only, without a tap.
    if (to >= 0 && to < row.size()) {
      row[to]->setFocus(step > 0 ? Qt::TabFocusReason : Qt::BacktabFocusReason);
      event->accept();
      return;
    }
  }
  QWidget::keyPressEvent(event);
}

void StatusChoiceCard::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const qreal border = selected_ ? 1.6 : 1.0;
  // A pen is drawn centred on its path, so the box is inset by half the border, 0.8 when selected,
  // to keep the stroke inside the widget.
  const QRectF box = QRectF(rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2);
  p.setBrush(selected_ ? atOpacity(color_, 0.16) : QColor(AppColors::surface));
  p.setPen(QPen(selected_ ? QColor(color_) : QColor(AppColors::border), border));
  p.drawRoundedRect(box, AppRadius::md, AppRadius::md);
}

// --- final amount ----------------------------------------------------------------------------

double resultStartAmount(double stuffPrice, double wagesPrice, double packagePrice) {
  // Filed stuff and wages win over the package price: 50000 + 30000 starts at 80000, while 0 + 0
  // starts at the package price.
  const double filed = stuffPrice + wagesPrice;
  return filed > 0 ? filed : packagePrice;
}

// Strips the grouping commas before converting, so "1,250,000" gives 1250000. Empty or unreadable
// text gives 0, which callers cannot tell from a typed 0.
double parseFinalAmount(const QString& text) {
  QString plain = text;
  plain.remove(QLatin1Char(','));
  bool ok = false;
  const double value = plain.trimmed().toDouble(&ok);
  return ok ? value : 0;
}

FinalAmountSummary finalAmountSummary(const QString& typed, double prepaid) {
  const double amount = parseFinalAmount(typed);
  FinalAmountSummary s;
  // An overpayment does not show as a negative remainder: 300000 typed against 500000 prepaid
  // gives 0, and `over` tells the two cases apart.
  s.remaining = std::max(0.0, amount - prepaid);
  // An empty field counts as 0 and would otherwise look overpaid after any prepayment, so the
  // warning waits for a positive amount.
  s.over = prepaid > amount && amount > 0;
  s.label = s.over ? QStringLiteral("کاربر بیشتر از این مبلغ پرداخت کرده") : QStringLiteral("مانده\u200cای که باید از کاربر بگیرید");
  // Nothing left to collect shows as success: 500000 typed against 500000 prepaid is neither over
  // nor remaining.
  s.color = s.over ? AppColors::warning : (s.remaining > 0 ? AppColors::textPrimary : AppColors::success);
  return s;
}

FinalAmountField::FinalAmountField(double prepaid, QWidget* parent) : QWidget(parent), prepaid_(prepaid) {
  setObjectName(QStringLiteral("finalAmountField"));
  setLayoutDirection(Qt::RightToLeft);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(AppSpacing::sm);
  AppTextFieldArgs args;
  args.label = QStringLiteral("مبلغ قابل پرداخت کاربر (تومان)");
  args.hint = QStringLiteral("۰");
  args.keyboardType = AppKeyboardType::number;
  args.inputFormatters.push_back(std::make_shared<AmountInputFormatter>(12));
  field_ = new AppTextField(std::move(args));
  field_->setObjectName(QStringLiteral("finalAmountInput"));
  column->addWidget(field_);
  auto* box = new TintedFrame(TintedFrameStyle{AppColors::surface, 1, AppColors::border, 1, AppRadius::md});
  auto* rows = new QVBoxLayout(box);
  rows->setContentsMargins(AppSpacing::md, AppSpacing::sm, AppSpacing::md, AppSpacing::sm);
  rows->setSpacing(AppSpacing::sm);
  auto* prepaidRow = new QHBoxLayout;
  prepaidRow->addWidget(new AppText(QStringLiteral("پیش\u200cپرداخت قبلی کاربر"), AppTextStyles::size12.c(AppColors::textSecondary), 1), 1);
  prepaidValue_ = new AnimatedNumberText(formatMoney(prepaid), AppTextStyles::size12.c(AppColors::textPrimary));
  prepaidValue_->setObjectName(QStringLiteral("finalAmountPrepaid"));
  prepaidRow->addWidget(prepaidValue_);
  rows->addLayout(prepaidRow);
  rows->addWidget(horizontalRule());
  auto* remainingRow = new QHBoxLayout;
  remainingLabel_ = new AppText(QString(), AppTextStyles::size14.c(AppColors::textPrimary), 1);
  remainingLabel_->setObjectName(QStringLiteral("finalAmountRemainingLabel"));
  remainingRow->addWidget(remainingLabel_, 1);
  remainingValue_ = new AnimatedNumberText(QString(), AppTextStyles::size14);
  remainingValue_->setObjectName(QStringLiteral("finalAmountRemaining"));
  remainingRow->addWidget(remainingValue_);
  rows->addLayout(remainingRow);
  column->addWidget(box);
  connect(field_, &AppTextField::textUpdated, this, [this] {
    // refresh comes first so that listeners of changed find the new summary.
    refresh();
    Q_EMIT changed();
  });
  // Fills the remaining row for the starting text; it uses field_ and both remaining widgets, so
  // it must follow their creation.
  refresh();
}

void FinalAmountField::refresh() {
  summary_ = finalAmountSummary(field_->text(), prepaid_);
  remainingLabel_->setText(summary_.label);
  remainingValue_->setTextStyle(AppTextStyles::size14.c(summary_.color));
  remainingValue_->setText(formatMoney(summary_.remaining));
}

QString FinalAmountField::prepaidValue() const { return prepaidValue_->text(); }
QString FinalAmountField::remainingLabel() const { return remainingLabel_->text(); }
QString FinalAmountField::remainingValue() const { return remainingValue_->text(); }

// --- the question ----------------------------------------------------------------------------

QCoro::Task<bool> confirmAmountExceedsTotal(QWidget* context, double entered, double total) {
  OverlayHost* host = context != nullptr ? OverlayHost::of(context) : nullptr;
  // Without a host the question cannot be asked, and the amount counts as not confirmed.
  if (host == nullptr) co_return false;
  auto* frame = new AppDialogFrame(QString::fromUtf8("مبلغ بیشتر از قیمت پکیج است"));
  frame->setObjectName(QStringLiteral("amountExceedsDialog"));
  frame->setBody(new AppText(QString::fromUtf8("مبلغ واردشده (") + formatMoney(entered) + QString::fromUtf8(") از مبلغ کل پکیج (") +
                                 formatMoney(total) + QString::fromUtf8(") بیشتر است. آیا درست است؟"),
                             AppTextStyles::size13.c(AppColors::textSecondary), 0));
  auto* edit = new AppButton(QString::fromUtf8("ویرایش می\u200cکنم"), AppButtonVariant::tertiary);
  edit->setObjectName(QStringLiteral("amountExceedsEdit"));
  auto* yes = new AppButton(QString::fromUtf8("بله، درست است"), AppButtonVariant::primary);
  yes->setObjectName(QStringLiteral("amountExceedsYes"));
  frame->addAction(edit);
  frame->addAction(yes);
  // Both buttons answer by closing the frame with a value, which ends the wait below.
  QObject::connect(edit, &AppButton::pressed, frame, [frame] { OverlayHost::close(frame, false); });
  QObject::connect(yes, &AppButton::pressed, frame, [frame] { OverlayHost::close(frame, true); });
  const OverlayResult answer = co_await host->showDialog(frame);
  // A dialog that closes without a value counts as a no.
  co_return answer && answer->toBool();
}

}  // namespace brivel
