/*
 * Supplies the building blocks of the companion service screens: the frame of a sheet, tinted
 * boxes and what is built on them, pictures, the pricing form and the read-only price list. The
 * form keeps no amounts of its own. What is typed or switched goes to the controller, and its
 * `changed` signal leads back to `refresh`, which either updates the error texts in place or
 * builds the cards again from the controller's rows. The price list takes its rows from one
 * package when it is constructed and doesn't change them afterwards.
 */
#include "app/features/companion/presentation/widgets/companion_service_parts.h"

#include <QBoxLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QPainter>
#include <QImage>
#include <QPainterPath>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>

#include <memory>

#include "app/core/design/app_text_styles.h"
#include "app/core/motion/animated_number_text.h"
#include "app/core/reserves/presentation/display/reserve_network_image.h"
#include "app/core/theme/app_colors.h"
#include "app/core/utils/digits.h"
#include "app/core/utils/input_formatters.h"
#include "app/core/widgets/app_hint.h"
#include "app/core/widgets/app_switch.h"
#include "app/core/widgets/app_text_field.h"
#include "app/core/widgets/widget_support.h"
#include "app/features/companion/presentation/view_models/package_mode_pricing_controller.h"

namespace brivel {
namespace {

namespace cs = companion_services;

// Cards wider than this put the two amounts side by side.
constexpr int kPricingWideWidth = 420;

// A style sheet holds a fixed colour, so it is written by a callback given to `followTheme` rather
// than once. `HexArgb` keeps the colour's alpha, which the plain name would drop.
QFrame* servicePartsDivider(QWidget* parent) {
  auto* line = new QFrame(parent);
  line->setFixedHeight(1);
  line->setAutoFillBackground(false);
  followTheme(line, [line] { line->setStyleSheet(QStringLiteral("background:%1;").arg(QColor(AppColors::border).name(QColor::HexArgb))); });
  return line;
}

// Any mode other than the two tested gets the heart, so a new mode shows that icon until it has a
// line here.
AppIcon packagePriceIcon(int mode) {
  if (mode == kCompanionModeOnline) return AppIcon::message;
  if (mode == kCompanionModeCentre) return AppIcon::store;
  return AppIcon::heart;
}

}  // namespace

// --- The sheets' frame -------------------------------------------------------------------------

CompanionSheetBody::CompanionSheetBody(QWidget* header, QWidget* body, QWidget* footer, int maxWidth, QWidget* parent)
    : QWidget(parent), header_(header), body_(body), footer_(footer), maxWidth_(maxWidth) {
  // Header and footer may be null and are then left out; the body must not be, as it is used
  // without a test. Only the body is put in the scroll area, so the other two stay in view.
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 8, 0, 12);
  column->setSpacing(10);
  // As wide as the sheet allows up to `maxWidth`, centred.
  const auto centred = [&](QWidget* w) {
    w->setParent(this);
    w->setMaximumWidth(maxWidth_);
    // Expanding makes the widget claim the width up to its maximum, whatever policy it came with;
    // its vertical policy is kept.
    w->setSizePolicy(QSizePolicy::Expanding, w->sizePolicy().verticalPolicy());
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    // The widget gets 100 of 102 parts until it reaches its maximum, and the side stretches share
    // what is left. With a maximum of 720 in a 1020 px sheet, each side gets 150.
    row->addWidget(w, 100);
    row->addStretch(1);
    column->addLayout(row);
  };
  if (header_) centred(header_);
  auto* scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("companionSheetScroll"));
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* page = new QWidget;
  page->setAttribute(Qt::WA_TranslucentBackground);
  auto* pageColumn = new QHBoxLayout(page);
  pageColumn->setContentsMargins(16, 0, 16, 0);
  body_->setMaximumWidth(maxWidth_);
  pageColumn->addWidget(body_);
  scroll->setWidget(page);
  // These follow `setWidget`, which turns the page's background fill on; earlier, the second call
  // would be undone.
  scroll->viewport()->setAutoFillBackground(false);
  page->setAutoFillBackground(false);
  column->addWidget(scroll, 1);
  if (footer_) centred(footer_);
}

// A scroll area's own hint is capped and doesn't tell the full height of its content, so the
// height is added up from the parts. The 8, 12 and 10 repeat the margins and spacing set in the
// constructor and must change with them. With a header of 40, a body of 500 and a footer of 60 the
// result is 650.
QSize CompanionSheetBody::sizeHint() const {
  int height = 8 + 12 + body_->sizeHint().height() + 10;
  if (header_) height += header_->sizeHint().height() + 10;
  if (footer_) height += footer_->sizeHint().height() + 10;
  return {maxWidth_, height};
}

// --- Boxes, tags, pictures --------------------------------------------------------------------

CompanionTintBox::CompanionTintBox(AdaptiveColor tint, qreal fill, qreal edge, int radius, QWidget* parent)
    : QWidget(parent), tint_(tint), fill_(fill), edge_(edge), radius_(radius), layout_(new QVBoxLayout(this)) {
  layout_->setContentsMargins(12, 10, 12, 10);
  layout_->setSpacing(8);
}

// Changes the painting only: the margins and content stay, and a repaint is requested.
void CompanionTintBox::setTint(AdaptiveColor tint, qreal fill, qreal edge) {
  tint_ = tint;
  fill_ = fill;
  edge_ = edge;
  update();
}

void CompanionTintBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // A 1 px pen is centred on its path, so the box moves in by half a pixel to keep the whole line
  // inside the widget. At a width of 100 the outline runs from 0.5 to 99.5.
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  // Edge and fill share one tint at separate opacities; a fill of 0 leaves just the outline.
  painter.setPen(QPen(atOpacity(tint_, edge_), 1));
  painter.setBrush(atOpacity(tint_, fill_));
  painter.drawRoundedRect(box, radius_, radius_);
}

QWidget* companionServiceImage(const std::optional<QString>& url, int size, QWidget* parent) {
  // An empty address counts as none, so the image widget is given either a non-empty address or
  // nothing.
  ReserveImageFallback fallback;
  fallback.icon = AppIcon::heart;
  fallback.iconShare = 0.45;
  auto* image = new ReserveNetworkImage(url && !url->isEmpty() ? url : std::nullopt, size, fallback, false, parent);
  image->setFixedSize(size, size);
  return image;
}

namespace {

// A picture decoded from bytes in a rounded square.
class ServiceLocalPicture : public QWidget {
 public:
  ServiceLocalPicture(const QByteArray& bytes, int size, QWidget* parent) : QWidget(parent), size_(size) {
    // Decoded once here, not at each paint. Bytes that can't be decoded leave the picture null,
    // which `paintEvent` draws as a pale square.
    picture_.loadFromData(bytes);
    setFixedSize(size, size);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), 12, 12);
    painter.setClipPath(clip);
    if (picture_.isNull()) {
      painter.fillRect(rect(), atOpacity(AppColors::brand, 0.1));
      return;
    }
    // Scaled to cover the square, then centred so that the overflow is cut evenly. An 800 by 400
    // picture in a 52 px square becomes 104 by 52 and is drawn at x = -26, which shows its middle.
    const QImage scaled = picture_.scaled(size(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    painter.drawImage(QPoint((width() - scaled.width()) / 2, (height() - scaled.height()) / 2), scaled);
  }

 private:
  int size_;
  QImage picture_;
};

}  // namespace

// Local bytes win over the address, even when they turn out not to decode; the address isn't tried
// after that.
QWidget* companionPackagePicture(const QByteArray& bytes, const std::optional<QString>& url, int size, QWidget* parent) {
  if (!bytes.isEmpty()) return new ServiceLocalPicture(bytes, size, parent);
  return companionServiceImage(url, size, parent);
}

QWidget* companionServiceTag(const QString& label, AdaptiveColor color, QWidget* parent) {
  auto* box = new CompanionTintBox(color, 0.12, 0.35, 8, parent);
  box->contentLayout()->setContentsMargins(8, 2, 8, 2);
  box->contentLayout()->addWidget(new AppText(label, AppTextStyles::size11.c(color), 1, box));
  // Maximum lets the tag shrink but not grow beyond its label, so it stays a small pill in a wide
  // row.
  box->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
  return box;
}

QWidget* companionServiceErrorBanner(const QString& text, QWidget* parent) {
  auto* box = new CompanionTintBox(AppColors::danger, 0.08, 0.4, 12, parent);
  box->setObjectName(QStringLiteral("companionServiceErrorBanner"));
  box->contentLayout()->addWidget(new AppText(text, AppTextStyles::size12.c(AppColors::danger), 0, box));
  return box;
}

QWidget* companionStepEmpty(AppIcon icon, const QString& text, QWidget* parent) {
  auto* box = new QWidget(parent);
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 32, 0, 32);
  column->setSpacing(10);
  column->addWidget(new AppIconView(icon, 44, AppColors::textMuted, box), 0, Qt::AlignHCenter);
  auto* label = new AppText(text, AppTextStyles::size13.c(AppColors::textMuted), 0, box);
  label->setAlignment(Qt::AlignHCenter);
  column->addWidget(label);
  return box;
}

// The order of this table is tied to the row numbers `serviceIconRow` returns. The index isn't
// checked here, so it must stay within 0 to 12, and a row added or moved in one place must follow
// in the other.
AppIcon companionServiceIcon(const QString& label) {
  static const AppIcon rows[] = {AppIcon::heart,  AppIcon::syringe, AppIcon::clipboard, AppIcon::star,    AppIcon::school,
                                 AppIcon::document, AppIcon::car,  AppIcon::box,       AppIcon::bed,     AppIcon::sun,
                                 AppIcon::message, AppIcon::notePad, AppIcon::userCheck};
  return rows[cs::serviceIconRow(label)];
}

QString companionServiceMoney(double amount) { return toPersianDigits(formatAmount(amount)); }

// --- The pricing form -------------------------------------------------------------------------

PackageModePricingField::PackageModePricingField(PackageModePricingController* controller, QWidget* parent)
    : QWidget(parent), controller_(controller), cards_(new QVBoxLayout) {
  setObjectName(QStringLiteral("packageModePricingField"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);
  cards_->setContentsMargins(0, 0, 0, 0);
  cards_->setSpacing(10);
  column->addLayout(cards_);
  // The controller isn't owned here and must not be null. The first `rebuild` below creates
  // `note_`, which `refresh` uses without a test.
  connect(controller_, &PackageModePricingController::changed, this, &PackageModePricingField::refresh);
  rebuild();
}

// Errors change in place so a field keeps its focus while typing clears them; a mode switched
// on or off builds the cards again.
void PackageModePricingField::refresh() {
  QList<bool> flags;
  for (const PackageModePricingController::Row& row : controller_->rows()) flags.append(row.enabled);
  // The flags are compared in row order with those of the last build, so a row added or removed
  // also counts as a difference.
  if (flags != builtFlags_) {
    rebuild();
    return;
  }
  for (const PackageModePricingController::Row& row : controller_->rows()) {
    // Modes that are off have no fields and are skipped. Only the errors are set, not the amounts,
    // so an amount the controller changes by itself shows up at the next rebuild.
    const auto found = fields_.constFind(row.id);
    if (found == fields_.cend()) continue;
    found->first->setErrorText(row.priceError);
    found->second->setErrorText(row.prePaymentError);
  }
  const bool failed = !controller_->formError().isEmpty();
  note_->setText(failed ? controller_->formError() : QStringLiteral("پس از ثبت یا ویرایش، پکیج برای نمایش به تأیید ادمین نیاز دارد."));
  // A new message replaces the old one in place, but the tone is chosen when the note is made. So
  // the cards are rebuilt when a form error appears or goes away, not when one error follows
  // another.
  if ((note_->tone() == AppHintTone::error) != failed) rebuild();
}

void PackageModePricingField::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const int wide = event->size().width() >= kPricingWideWidth ? 1 : 0;
  // Rebuilds only when the width crosses the limit; exactly 420 px already counts as wide. Typed
  // amounts survive because the new fields are filled from the controller.
  if (wide != lastWide_) rebuild();
}

void PackageModePricingField::rebuild() {
  lastWide_ = width() >= kPricingWideWidth ? 1 : 0;
  builtFlags_.clear();
  // Emptied before the old cards go, so no pointer to a dying field is left behind.
  fields_.clear();
  for (const PackageModePricingController::Row& row : controller_->rows()) builtFlags_.append(row.enabled);
  // This can run inside a signal of one of these very widgets, such as a switch that was just
  // pressed. `deleteLater` lets that handler finish before its sender is destroyed. The old note
  // sits in the same layout and goes too.
  while (QLayoutItem* item = cards_->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      w->hide();
      w->deleteLater();
    }
    delete item;
  }
  for (const PackageModePricingController::Row& row : controller_->rows()) {
    // The connections below capture this copy, since `row` refers to the controller's data and is
    // gone after the loop.
    const int id = row.id;
    auto* card = new CompanionTintBox(row.enabled ? AppColors::brand : AppColors::border, row.enabled ? 0.06 : 0.0, row.enabled ? 0.7 : 1.0, 12, this);
    card->setObjectName(QStringLiteral("packageModeCard_%1").arg(id));
    auto* head = new QHBoxLayout;
    head->addWidget(new AppText(cs::companionModeLabel(id), AppTextStyles::size13.c(AppColors::textPrimary), 1, card), 1);
    auto* toggle = new AppSwitch(row.enabled, {}, card);
    toggle->setObjectName(QStringLiteral("packageModeSwitch_%1").arg(id));
    connect(toggle, &AppSwitch::changed, this, [this, id](bool on) { controller_->setEnabled(id, on); });
    head->addWidget(toggle);
    card->contentLayout()->addLayout(head);
    if (row.enabled) {
      // The casts give both branches one type, which the conditional operator needs.
      QBoxLayout* amounts = lastWide_ ? static_cast<QBoxLayout*>(new QHBoxLayout) : static_cast<QBoxLayout*>(new QVBoxLayout);
      amounts->setSpacing(10);
      const auto amountField = [&](const QString& label, const QString& text, const QString& error, bool price) -> AppTextField* {
        AppTextFieldArgs args;
        args.label = label;
        args.keyboardType = AppKeyboardType::number;
        args.inputFormatters.push_back(std::make_shared<AmountInputFormatter>(12));
        auto* field = new AppTextField(args, card);
        field->setObjectName(QStringLiteral("%1_%2").arg(price ? QStringLiteral("packagePrice") : QStringLiteral("packagePrePayment")).arg(id));
        field->setText(text);
        field->setErrorText(error);
        // Connected after the text and error are filled in, so building the form isn't reported to
        // the controller as typing. The text is stored before the error is cleared, so a refresh
        // set off by the clearing already finds the new amount.
        connect(field, &AppTextField::changed, this, [this, id, price](const QString& typed) {
          if (price) controller_->setPriceText(id, typed);
          else controller_->setPrePaymentText(id, typed);
          controller_->clearError(id);
        });
        amounts->addWidget(field, 1);
        return field;
      };
      AppTextField* price = amountField(QStringLiteral("قیمت (تومان)"), row.priceText, row.priceError, true);
      AppTextField* prePayment = amountField(QStringLiteral("بیعانه (تومان)"), row.prePaymentText, row.prePaymentError, false);
      // Price first, pre-payment second: `refresh` hands out the two errors by this order.
      fields_.insert(id, {price, prePayment});
      card->contentLayout()->addLayout(amounts);
    }
    cards_->addWidget(card);
  }
  const bool failed = !controller_->formError().isEmpty();
  note_ = new AppHint(failed ? controller_->formError() : QStringLiteral("پس از ثبت یا ویرایش، پکیج برای نمایش به تأیید ادمین نیاز دارد."),
                      failed ? AppHintTone::error : AppHintTone::warning, this);
  note_->setObjectName(QStringLiteral("packageModeNote"));
  cards_->addWidget(note_);
}

// --- The price list -----------------------------------------------------------------------------

PackagePriceList::PackagePriceList(const CompanionServicePackageDraft& package, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("packagePriceList"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(6);
  struct PriceRow {
    AppIcon icon;
    QString label;
    double price;
    double prePayment;
  };
  QList<PriceRow> rows;
  // A package without prices per mode shows its own price as a single row. Once it has at least
  // one mode price, its own price isn't shown.
  if (package.types.isEmpty()) {
    rows.append({AppIcon::banknote, QStringLiteral("قیمت"), package.price, package.prePaymentPrice});
  } else {
    for (const CompanionPackageModePrice& type : package.types)
      rows.append({packagePriceIcon(type.companionAssistanceTypeId), cs::companionModeLabel(type.companionAssistanceTypeId), type.price, type.prePaymentPrice});
  }
  for (qsizetype i = 0; i < rows.size(); ++i) {
    // Drawn before each row but the first, so three rows get two lines.
    if (i > 0) column->addWidget(servicePartsDivider(this));
    auto* line = new QHBoxLayout;
    line->setSpacing(8);
    line->addWidget(new AppIconView(rows[i].icon, 18, AppColors::textSecondary, this));
    line->addWidget(new AppText(rows[i].label, AppTextStyles::size12.c(AppColors::textSecondary), 1, this), 1);
    auto* amounts = new QVBoxLayout;
    amounts->setSpacing(0);
    auto* amount = new AnimatedNumberText(companionServiceMoney(rows[i].price) + QStringLiteral(" تومان"), AppTextStyles::size13.c(AppColors::textPrimary), this);
    amount->setObjectName(QStringLiteral("packagePriceAmount"));
    amounts->addWidget(amount, 0, Qt::AlignLeading);
    // A pre-payment of zero adds no line: a price of 500000 with none shows just the amount.
    if (rows[i].prePayment > 0) {
      auto* deposit = new AppText(QStringLiteral("بیعانه ") + companionServiceMoney(rows[i].prePayment), AppTextStyles::size11.c(AppColors::textMuted), 1, this);
      deposit->setObjectName(QStringLiteral("packagePriceDeposit"));
      amounts->addWidget(deposit, 0, Qt::AlignLeading);
    }
    line->addLayout(amounts);
    column->addLayout(line);
  }
}

}  // namespace brivel
