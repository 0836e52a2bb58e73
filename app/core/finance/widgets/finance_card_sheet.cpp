/*
 * Takes a card number, sheba and holder name and shows them live on a painted card. Each field
 * change runs redraw(), which finds the bank for the typed number and hands bank and texts to the
 * preview; the preview stores them and paints from that copy. submit() validates, refuses a second
 * run while one is pending, awaits the callback and dismisses the sheet when the answer is true.
 * The sheet may be destroyed during that wait, so no member is touched afterwards until this has
 * been checked.
 */
#include "app/core/finance/widgets/finance_card_sheet.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPointer>
#include <QStyle>
#include <QVBoxLayout>

#include "app/core/design/app_text_styles.h"
#include "app/core/finance/finance_cards.h"
#include "app/core/finance/finance_format.h"
#include "app/core/finance/widgets/finance_card_face.h"
#include "app/core/motion/motion_clock.h"
#include "app/core/presentation/overlay_host.h"
#include "app/core/theme/app_colors.h"
#include "app/core/utils/digits.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_text_field.h"
#include "app/core/widgets/widget_support.h"

namespace brivel {

namespace {

// Both formatters ignore the old value and leave the caret at the end.
class CardDigitsFormatter final : public TextInputFormatter {
 public:
  // Reformats the whole text on every edit, so a paste and a single key take the same path.
  std::optional<TextEditValue> formatEdit(const TextEditValue& edited) const override {
    const QString text = formatCardInput(edited.text);
    return TextEditValue::collapsed(text, int(text.size()));
  }
};

class ShebaDigitsFormatter final : public TextInputFormatter {
 public:
  std::optional<TextEditValue> formatEdit(const TextEditValue& edited) const override {
    const QString text = formatShebaInput(edited.text);
    return TextEditValue::collapsed(text, int(text.size()));
  }
};

AppTextField* numberField(const QString& label, std::shared_ptr<const TextInputFormatter> formatter, QWidget* parent) {
  AppTextFieldArgs args;
  args.label = label;
  args.keyboardType = AppKeyboardType::number;
  args.inputFormatters = {std::move(formatter)};
  args.textDirection = Qt::LeftToRight;
  auto* field = new AppTextField(args, parent);
  return field;
}

const QString& previewFallbackTitle() {
  static const QString text = QStringLiteral("کارت بانکی بریول");
  return text;
}

}  // namespace

// --- FinanceCardPreview --------------------------------------------------------------------

FinanceCardPreview::FinanceCardPreview(QWidget* parent)
    : QWidget(parent),
      style_(new AnimatedBankStyle(kColourMs, QEasingCurve::OutCubic, this)),
      titleFade_(new MotionAnimation(kTitleMs, this)) {
  setObjectName(QStringLiteral("financeCardPreview"));
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  connect(style_, &AnimatedBankStyle::changed, this, qOverload<>(&QWidget::update));
  connect(titleFade_, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
  // Gives the style its first target, which is taken at once; the first detected bank then blends
  // in from the default colours. previousTitle_ is still empty here, so the fallback title appears
  // without a fade.
  display(std::nullopt, false, {});
}

// Called on every field change, so each part has to cope with an unchanged bank: the style ignores
// an equal target, and the title fade starts only when the text differs. Typing further digits of
// the same bank's card restarts neither. A bank with a blank name gets the fallback title but
// still its own style lookup.
void FinanceCardPreview::display(const std::optional<FinanceBankOption>& bank, bool exact, const FinanceCardFields& fields) {
  style_->setTarget(bank ? BankVisualStyle::fromName(bank->bankName) : BankVisualStyle::defaultStyle());
  const QString name = bank ? bank->bankName.trimmed() : QString();
  const QString title = name.isEmpty() ? previewFallbackTitle() : name;
  if (title != title_) {
    previousTitle_ = title_;
    title_ = title;
    if (!previousTitle_.isEmpty()) titleFade_->play();
  }
  badge_ = cardPreviewBadge(bank, exact);
  fields_ = fields;
  update();
}

QString FinanceCardPreview::number() const { return previewCardNumber(fields_.cardNumber); }

QString FinanceCardPreview::holder() const {
  const QString name = fields_.cardHolderName.trimmed();
  return name.isEmpty() ? QStringLiteral("نام دارنده کارت") : name;
}

// Text in which amountDigits() finds nothing shows the dotted placeholder rather than a bare
// prefix.
QString FinanceCardPreview::sheba() const {
  if (amountDigits(fields_.shebaNumber).isEmpty()) return QStringLiteral("IR •••• •••• •••• •••• •••• ••••");
  return formatSheba(fields_.shebaNumber);
}

const BankVisualStyle& FinanceCardPreview::colours() const { return style_->target(); }

// The face is 4 narrower than the widget on each side and has a ratio of 1.58; the added 10 is 2
// above the face and kCardShadow below it. Width 360 gives 352 / 1.58, cut to 222, plus 10 = 232.
// From width 448 on the height stays at 288. paintEvent() uses the same numbers, so change both
// together.
int FinanceCardPreview::heightForWidth(int width) const { return int(std::min(width - 8, kMaxWidth) / 1.58) + kCardShadow + 2; }

QSize FinanceCardPreview::sizeHint() const { return {360, heightForWidth(360)}; }

void FinanceCardPreview::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const Qt::LayoutDirection dir = layoutDirection();
  // The smallest of three limits wins, so the face keeps its ratio even when the layout gives
  // another height: at 360 by 200 the height decides, (200 - 8) * 1.58 = 303.36.
  const qreal w = std::min<qreal>({qreal(width() - 8), (height() - kCardShadow) * 1.58, qreal(kMaxWidth)});
  const QRectF face((width() - w) / 2, 2, w, w / 1.58);
  paintCardBackground(painter, face, style_->current(), dir);
  const QRectF inner = face.adjusted(18, 14, -18, -14);
  // Boxes below are laid out as if left to right and reflected within the widget for a
  // right-to-left layout: at width 360 the tile at x 22, 32 wide, moves to 360 - 22 - 32 = 306. In
  // a left-to-right layout this just rounds to whole pixels.
  auto mirrored = [&](QRectF r) { return QRectF(QStyle::visualRect(dir, rect(), r.toRect())); };
  const int startAlign = int(startSide(dir));
  const int endAlign = int(endSide(dir));

  const QRectF tile(inner.left(), inner.top(), 32, 32);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(255, 255, 255, 46));
  painter.drawRoundedRect(mirrored(tile), 8, 8);
  paintAppIcon(painter, AppIcon::card, mirrored(tile.adjusted(7, 7, -7, -7)), Qt::white, 1.6);

  // The badge at the header's end.
  QFont small = AppTextStyles::size11.font();
  // Measured before the title is placed, because the title gets what is left: the inner width less
  // the badge and 48, which is the 32 tile, the 8 after it and 8 before the badge.
  const qreal badgeWidth = QFontMetricsF(small).horizontalAdvance(badge_) + 16;
  const QRectF badgeBox(inner.right() - badgeWidth, inner.top() + 5, badgeWidth, 22);
  painter.setBrush(QColor(255, 255, 255, 56));
  painter.drawRoundedRect(mirrored(badgeBox), 11, 11);
  painter.setFont(small);
  painter.setPen(Qt::white);
  painter.drawText(mirrored(badgeBox), Qt::AlignCenter, badge_);

  // The title cross-fades when the bank changes.
  const QRectF titleBox(tile.right() + 8, inner.top(), inner.width() - 48 - badgeWidth, 32);
  painter.setFont(AppTextStyles::size14.font());
  // Outside a fade t is 1, which skips the old title and draws the new one in full. At t = 0.25
  // the old one has opacity 0.75 and the new one 0.25.
  const qreal t = titleFade_->state() == QAbstractAnimation::Running ? titleFade_->t() : 1;
  const QFontMetrics metrics(painter.font());
  if (t < 1 && !previousTitle_.isEmpty()) {
    painter.setOpacity(1 - t);
    painter.drawText(mirrored(titleBox), startAlign | Qt::AlignVCenter, metrics.elidedText(previousTitle_, Qt::ElideRight, int(titleBox.width())));
  }
  painter.setOpacity(t);
  painter.drawText(mirrored(titleBox), startAlign | Qt::AlignVCenter, metrics.elidedText(title_, Qt::ElideRight, int(titleBox.width())));
  // Without this reset the chip, number and holder would fade along with the title.
  painter.setOpacity(1);

  // Moves the chip and number rows with the face height, while their own sizes stay fixed. A face
  // 114 high would halve the offsets to 23 and 46.
  const qreal scale = face.height() / 228.0;
  // The 38 by 28 here has to match the size inside paintCardChip(), or the reflected corner would
  // be off in a right-to-left layout.
  paintCardChip(painter, mirrored(QRectF(inner.left(), inner.top() + 46 * scale, 38, 28)).topLeft(), dir);
  QFont number = AppTextStyles::size20.font();
  number.setWeight(QFont::Medium);
  // Not mirrored: the box spans the full inner width of a centred face, so its reflection is the
  // same place.
  paintFittedLine(painter, QRectF(inner.left(), inner.top() + 92 * scale, inner.width(), 34), this->number(), number, Qt::white,
                  Qt::AlignHCenter | Qt::AlignVCenter, 2);

  const QRectF bottom(inner.left(), inner.bottom() - 40, inner.width(), 40);
  painter.setFont(AppTextStyles::size13.font());
  painter.setPen(Qt::white);
  const QRectF holderBox(bottom.left(), bottom.top(), bottom.width() - 90, 20);
  painter.drawText(mirrored(holderBox), startAlign | Qt::AlignVCenter,
                   QFontMetrics(painter.font()).elidedText(holder(), Qt::ElideRight, int(holderBox.width())));
  paintFittedLine(painter, mirrored(QRectF(bottom.left(), bottom.top() + 20, bottom.width() - 90, 20)), sheba(),
                  AppTextStyles::size11.font(), QColor(255, 255, 255, 210), startSide(dir) | Qt::AlignVCenter);
  QFont brand = AppTextStyles::size12.font();
  brand.setWeight(QFont::Bold);
  brand.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
  painter.setFont(brand);
  painter.setPen(QColor(255, 255, 255, 230));
  painter.drawText(mirrored(QRectF(bottom.right() - 90, bottom.top(), 90, 40)), endAlign | Qt::AlignVCenter, QStringLiteral("BRIVEL PET"));
}

// --- FinanceCardSheet ----------------------------------------------------------------------

FinanceCardSheet::FinanceCardSheet(QList<FinanceBankOption> banks, std::optional<FinanceBankCard> initial, Submit onSubmit,
                                   QWidget* parent)
    : QWidget(parent), banks_(std::move(banks)), initial_(std::move(initial)), onSubmit_(std::move(onSubmit)) {
  setObjectName(QStringLiteral("financeCardSheet"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(AppSpacing::lg);
  preview_ = new FinanceCardPreview(this);
  column->addWidget(preview_);
  card_ = numberField(QStringLiteral("شماره کارت ۱۶ رقمی"), std::make_shared<CardDigitsFormatter>(), this);
  card_->setObjectName(QStringLiteral("financeCardNumber"));
  column->addWidget(card_);
  sheba_ = numberField(QStringLiteral("شماره شبا"), std::make_shared<ShebaDigitsFormatter>(), this);
  sheba_->setObjectName(QStringLiteral("financeSheba"));
  // The end of the box is its left side here, in front of the left-to-right digits.
  sheba_->setSuffix(new AppText(QStringLiteral("IR  "), AppTextStyles::size13.c(AppColors::textSecondary), 1));
  column->addWidget(sheba_);
  AppTextFieldArgs holderArgs;
  holderArgs.label = QStringLiteral("نام و نام خانوادگی دارنده کارت");
  holder_ = new AppTextField(holderArgs, this);
  holder_->setObjectName(QStringLiteral("financeCardHolder"));
  column->addWidget(holder_);
  submit_ = new AppButton(initial_ ? QStringLiteral("ذخیره و ارسال برای بررسی") : QStringLiteral("ثبت کارت بانکی"),
                          AppButtonVariant::primary, AppButtonSize::large, this);
  submit_->setObjectName(QStringLiteral("financeCardSubmit"));
  submit_->setExpand(true);
  column->addWidget(submit_);
  // The returned task is dropped on purpose: a QCoro task starts at once and runs on without its
  // handle.
  connect(submit_, &AppButton::pressed, this, [this] { submit(); });

  // Filled before the changed signals are connected, so no redraw sees half-filled fields; the one
  // redraw() at the end shows them all.
  if (initial_) {
    card_->setText(formatCard(initial_->cardNumber));
    QString sheba = formatSheba(initial_->shebaNumber);
    sheba_->setText(sheba.mid(3));  // the digit groups without "IR "
    holder_->setText(initial_->cardHolderName);
  }
  for (AppTextField* field : {card_, sheba_, holder_}) connect(field, &AppTextField::changed, this, &FinanceCardSheet::redraw);
  redraw();
}

QString FinanceCardSheet::title() const { return initial_ ? QStringLiteral("ویرایش کارت بانکی") : QStringLiteral("افزودن کارت بانکی"); }

// Brings preview and button in line with the fields and submitting_. It runs on every edit and on
// both sides of a submission, and needs all child widgets to exist.
void FinanceCardSheet::redraw() {
  const FinanceCardFields fields{card_->text(), sheba_->text(), holder_->text()};
  const std::optional<FinanceBankOption> bank = detectBank(banks_, fields.cardNumber);
  preview_->display(bank, isExactBankMatch(bank, fields.cardNumber), fields);
  submit_->setLoading(submitting_);
}

// Runs all three checks instead of stopping at the first failure, so every wrong field shows its
// error in one go. A field that passes gets an empty text, which replaces the error of an earlier
// attempt. Both arrays have to keep the same order.
bool FinanceCardSheet::validate() {
  const std::optional<QString> errors[] = {cardNumberError(card_->text()), shebaError(sheba_->text()), holderNameError(holder_->text())};
  AppTextField* fields[] = {card_, sheba_, holder_};
  bool valid = true;
  for (int i = 0; i < 3; ++i) {
    fields[i]->setErrorText(errors[i].value_or(QString()));
    valid = valid && !errors[i];
  }
  return valid;
}

QCoro::Task<void> FinanceCardSheet::submit() {
  if (submitting_) co_return;
  if (!validate()) co_return;
  // Set before the wait, so a second press during it returns at the top.
  submitting_ = true;
  redraw();
  QPointer<FinanceCardSheet> self(this);
  // The call and its arguments live in this frame: the sheet may close while it runs.
  const Submit call = onSubmit_;
  const FinanceCardFields fields{card_->text(), sheba_->text(), holder_->text()};
  // Stays false when no callback was given, which leaves the sheet open.
  bool saved = false;
  if (call) saved = co_await call(fields);
  // The check comes before any member access, as the widget may be gone by now.
  if (!self) co_return;
  // After a refused save the sheet stays open with its texts and can be submitted again.
  submitting_ = false;
  redraw();
  if (saved) OverlayHost::dismiss(this);
}

}  // namespace brivel
