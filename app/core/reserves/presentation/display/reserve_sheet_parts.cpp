/*
 * Builds the shared pieces of a reserve sheet and the small helpers they rely on.
 * ReserveSheetFrame stacks a header and the caller's child in a scrolling column; the host asks it
 * for a height through heightForWidth, then resizeEvent stretches the scroll area over whatever
 * was granted. The section and row classes translate their arguments into those of the general
 * detail widgets, and the pet section is a section filled with such rows. The call button goes
 * through dialReservePhone, which reports a failure as false so that the button can show a toast.
 */
#include "app/core/reserves/presentation/display/reserve_sheet_parts.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

#include "app/core/design/app_radius.h"
#include "app/core/design/app_text_styles.h"
#include "app/core/platform/url_opener.h"
#include "app/core/reserves/domain/reserve_display_text.h"
#include "app/core/reserves/presentation/display/reserve_network_image.h"
#include "app/core/utils/dates.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_detail_header.h"
#include "app/core/widgets/app_toast.h"
#include "app/core/widgets/widget_support.h"

namespace brivel {
namespace {

constexpr int kFrameSide = 20;
constexpr int kFrameTop = 12;
constexpr int kFrameBottom = 32;

}  // namespace

// Blank parts are dropped and the rest trimmed, so no separator is left dangling: {"Dog", "  ",
// "Pug "} with " - " gives "Dog - Pug". If all are blank the result is empty.
QString joinFilled(const QStringList& parts, const QString& separator) {
  QStringList filled;
  for (const QString& part : parts) {
    if (!part.trimmed().isEmpty()) filled << part.trimmed();
  }
  return filled.join(separator);
}

bool dialReservePhone(const QString& phone, UrlOpener* opener) {
  const std::optional<QUrl> url = reserveDialUrl(phone);
  if (!url) return false;
  try {
    return (opener ? *opener : UrlOpener::instance()).openExternal(*url);
  } catch (...) {  // a desktop handler that fails loudly is one that took nothing
    return false;
  }
}

// --- frame -----------------------------------------------------------------------------------

ReserveSheetFrame::ReserveSheetFrame(ReserveSheetFrameArgs args, QWidget* parent) : QWidget(parent), child_(args.child) {
  setObjectName(QStringLiteral("reserveSheetFrame"));
  setLayoutDirection(Qt::RightToLeft);
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  // No layout of its own: the overlay asks this widget for its height (a layout would answer
  // for the scroll area instead), and resizeEvent places the scroll area.
  scroll_ = new QScrollArea(this);
  scroll_->setObjectName(QStringLiteral("reserveSheetScroll"));
  scroll_->setFrameShape(QFrame::NoFrame);
  // The holder follows the viewport's width, so with the horizontal bar off the content is laid
  // out again instead of scrolling sideways.
  scroll_->setWidgetResizable(true);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->viewport()->setAutoFillBackground(false);

  auto* holder = new QWidget;
  holder->setAutoFillBackground(false);
  auto* centre = new QHBoxLayout(holder);
  centre->setContentsMargins(kFrameSide, kFrameTop, kFrameSide, kFrameBottom);
  content_ = new QWidget;
  // On a wider sheet the column stops at this width, and the holder's layout centres a widget that
  // cannot fill its cell.
  content_->setMaximumWidth(kMaxContentWidth);
  centre->addWidget(content_);
  auto* column = new QVBoxLayout(content_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(AppSpacing::md);
  AppDetailHeaderArgs header{.icon = args.icon,
                             .title = std::move(args.title),
                             .subtitle = args.subtitle.value_or(QString()),
                             .status = args.status,
                             .color = args.color,
                             .onClose = [this] { OverlayHost::dismiss(this); }};
  header_ = new AppDetailHeader(std::move(header));
  column->addWidget(header_);
  if (child_) column->addWidget(child_);
  // Takes up spare height, so the header and child stay at the top when the sheet is taller than
  // they are.
  column->addStretch(1);
  scroll_->setWidget(holder);
}

SheetArgs ReserveSheetFrame::sheetArgs() {
  SheetArgs args;
  args.maxHeightFraction = 0.92;
  args.maxWidth = 100000;  // the frame centres its own content
  return args;
}

// Must repeat the margins and the width limit that the constructor gives the layout, or the sheet
// would be cut short or left with a gap. At width 720 the content gets min(900, 680) = 680; at
// 1000 it stops at 900. The margins then add 12 + 32 = 44 to the content's height.
int ReserveSheetFrame::heightForWidth(int width) const {
  const int inner = std::min(kMaxContentWidth, width - 2 * kFrameSide);
  const int body = content_->hasHeightForWidth() ? content_->heightForWidth(inner) : content_->sizeHint().height();
  return body + kFrameTop + kFrameBottom;
}

void ReserveSheetFrame::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  scroll_->setGeometry(rect());
}

QSize ReserveSheetFrame::sizeHint() const {
  // A width of 0 would make the inner width negative, -40, so 720 is used until there is a real
  // one.
  const int w = width() > 0 ? width() : 720;
  return {w, heightForWidth(w)};
}

// --- sections and rows -----------------------------------------------------------------------

namespace {
// Packs the arguments into the single record that AppDetailSection takes, since a base class must
// be given its arguments in the initialiser list.
AppDetailSectionArgs sectionArgsOf(QString title, AppIcon icon, QList<QWidget*> children, QWidget* header,
                                   std::optional<AdaptiveColor> color) {
  AppDetailSectionArgs args;
  args.icon = icon;
  args.title = std::move(title);
  args.rows = std::move(children);
  args.headerRow = header;
  args.color = color;
  return args;
}
}  // namespace

ReserveDetailSection::ReserveDetailSection(QString title, AppIcon icon, QList<QWidget*> children, QWidget* header,
                                           std::optional<AdaptiveColor> color, QWidget* parent)
    : AppDetailSection(sectionArgsOf(std::move(title), icon, std::move(children), header, color), parent) {
  // A derived class may set its own name afterwards; ReservePetSection does, and the later name is
  // the one that stays.
  setObjectName(QStringLiteral("reserveDetailSection"));
}

ReserveDetailRow::ReserveDetailRow(QString label, QString value, bool highlight, QWidget* parent)
    : AppDetailRow(AppDetailRowArgs{.label = std::move(label), .value = std::move(value), .emphasized = highlight}, parent) {}

// --- pet section -----------------------------------------------------------------------------

namespace {
QWidget* petSectionHeader(const CompanionReservationPet& pet) {
  auto* row = new QWidget;
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(AppSpacing::md);
  line->addWidget(new ReserveNetworkImage(pet.pictureUrl, 52, {.icon = AppIcon::paw}));
  auto* kind = new AppText(joinFilled({pet.kindName, pet.breedName}, QStringLiteral(" - ")),
                           AppTextStyles::size13.c(AppColors::textSecondary), 2);
  kind->setObjectName(QStringLiteral("petSectionKind"));
  line->addWidget(kind, 1);
  return row;
}
}  // namespace

// Text facts go in as they are, so a blank one draws nothing. Sterilisation comes from a flag
// instead, so its row has one of two words and is shown for either value.
ReservePetSection::ReservePetSection(const CompanionReservationPet& pet, QWidget* parent)
    : ReserveDetailSection(QStringLiteral("پرونده ") + pet.name, AppIcon::paw,
                           {new ReserveDetailRow(QStringLiteral("جنسیت"), pet.sex),
                            new ReserveDetailRow(QStringLiteral("وزن"), pet.weight),
                            new ReserveDetailRow(QStringLiteral("اندازه"), pet.size),
                            new ReserveDetailRow(QStringLiteral("تاریخ تولد"), formatJalali(pet.birthday)),
                            new ReserveDetailRow(QStringLiteral("عقیمسازی"), pet.isSterile ? QStringLiteral("شده") : QStringLiteral("نشده")),
                            new ReserveDetailRow(QStringLiteral("میکروچیپ"), pet.microChipCode),
                            new ReserveDetailRow(QStringLiteral("بیماری خاص"), pet.specificDisease),
                            new ReserveDetailRow(QStringLiteral("داروی مصرفی"), pet.specificMedicine)},
                           petSectionHeader(pet), std::nullopt, parent) {
  setObjectName(QStringLiteral("reservePetSection"));
}

// --- call button -----------------------------------------------------------------------------

ReserveCallButton::ReserveCallButton(QString phone, QString name, QWidget* parent) : QWidget(parent), phone_(std::move(phone)) {
  setObjectName(QStringLiteral("reserveCallButton"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  // Without a name the label falls back to a general word for the booker, so it does not end after
  // the preposition.
  const QString who = name.trimmed().isEmpty() ? QStringLiteral("رزروکننده") : name.trimmed();
  button_ = new AppButton(QStringLiteral("تماس با ") + who, AppButtonVariant::secondary, AppButtonSize::large);
  button_->setObjectName(QStringLiteral("reserveCallAction"));
  button_->setIcon(AppIcon::phone);
  button_->setExpand(true);
  column->addWidget(button_);
  connect(button_, &AppButton::pressed, this, &ReserveCallButton::dial);
}

void ReserveCallButton::dial() {
  if (!reserveDialUrl(phone_)) return;  // nothing to dial: no toast either
  // The number has passed the check above, so false here means that the desktop refused or failed.
  if (!dialReservePhone(phone_)) showAppToast(this, kNoDialer, ToastType::error);
}

}  // namespace brivel
