/*
 * Puts the waiting trip offers into a resizable sheet of cards that are paged right to left. New
 * state enters through setState, rebuildCards matches cards to offers by trip id, placePages sizes
 * the cards and scrolls to page_, and renderChrome brings the counter, the dots and the card
 * frames in line. Gestures on the handle change fraction_, and applyHeight turns that into pixels
 * and lays the pages out again. Taps on a card go out as signals, which the sheet answers by
 * looking the offer up in state_ and calling the matching callback. page_ is the index shared by
 * state_.offers, cards_ and the dots, so these three have to keep the same order.
 */
#include "app/features/driver/presentation/widgets/driver_offer_sheet.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>

#include "app/core/design/app_radius.h"
#include "app/core/design/app_text_styles.h"
#include "app/core/motion/animated_number_text.h"
#include "app/core/motion/motion_clock.h"
#include "app/core/reserves/presentation/display/reserve_network_image.h"
#include "app/core/theme/app_colors.h"
#include "app/core/utils/digits.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_icon.h"
#include "app/core/widgets/photo_viewer.h"
#include "app/core/widgets/widget_support.h"
#include "app/features/driver/data/driver_repository.h"
#include "app/features/driver/domain/driver_display.h"
#include "app/features/driver/presentation/widgets/driver_trip_parts.h"

namespace brivel {

namespace {

// The handle and counter heights are used twice, to fix the size of the widgets and in sizeHint's
// sum, so a widget sized some other way would make the sheet too tall or too short.
constexpr int kHandleHeight = 32;
constexpr int kCounterHeight = 30;
constexpr int kPageGap = 8;

// The grabber strip: a drag resizes, a click toggles, Enter and Space toggle too.
class OfferSheetHandle : public QWidget {
 public:
  // The sheet passes itself as both sheet and parent, so it owns the handle and the plain pointer
  // stays valid for the handle's life.
  OfferSheetHandle(NewTripOfferSheet* sheet, QWidget* parent) : QWidget(parent), sheet_(sheet) {
    setObjectName(QStringLiteral("offerSheetHandle"));
    setFixedHeight(kHandleHeight);
    setCursor(Qt::SizeVerCursor);
    setFocusPolicy(Qt::StrongFocus);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The overlay's sheet draws the grabber bar just above; this strip adds the chevron.
    const bool expanded = sheet_->fraction() >= 0.6;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // A 20 px square kept 12 px from the end side: x is 12 when right to left, and width - 32 (12
    // + 20) otherwise.
    const QRectF chevron(rtl ? 12 : width() - 32, (height() - 20) / 2.0, 20, 20);
    if (!expanded) {
      // Up: the kit's chevron turned over.
      p.save();
      // Rotation turns about the painter's origin, so the origin is moved to the chevron's centre
      // and back again. The save above needs the restore below, or the focus ring would be drawn
      // upside down too.
      p.translate(chevron.center());
      p.rotate(180);
      p.translate(-chevron.center());
    }
    paintAppIcon(p, AppIcon::chevronDown, chevron, QColor(AppColors::textMuted), 1.8);
    if (!expanded) p.restore();
    if (hasFocus()) {
      p.setPen(QPen(QColor(AppColors::brand), 2));
      p.setBrush(Qt::NoBrush);
      p.drawRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), AppRadius::sm, AppRadius::sm);
    }
    // The spoken name depends on the fraction just as the chevron does, and it is refreshed with
    // each paint. applyHeight calls update() on the handle for this reason.
    setAccessibleName(expanded ? QStringLiteral("کوچک کردن") : QStringLiteral("بزرگ کردن"));
  }
  void mousePressEvent(QMouseEvent* event) override {
    // Global coordinates, because the handle itself moves while the sheet is resized; a local y
    // would shift under a still pointer.
    pressY_ = lastY_ = event->globalPosition().y();
    moved_ = false;
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    const double y = event->globalPosition().y();
    // Up to 3 px still counts as a click. lastY_ follows even those small moves, so the sheet
    // doesn't jump when the drag begins: press at 500, move to 502 (nothing), then to 505, and
    // dragBy gets 3, not 5. Once set, moved_ stays set until the next press, so coming back to the
    // start is still a drag.
    if (std::abs(y - pressY_) > 3) moved_ = true;
    if (moved_) sheet_->dragBy(y - lastY_);
    lastY_ = y;
  }
  void mouseReleaseEvent(QMouseEvent*) override {
    if (moved_)
      sheet_->endDrag();
    else
      sheet_->toggle();
  }
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
      sheet_->toggle();
      return;
    }
    QWidget::keyPressEvent(event);
  }

 private:
  NewTripOfferSheet* sheet_;
  double pressY_ = 0;
  double lastY_ = 0;
  bool moved_ = false;
};

// Page marks for the counter row: a 16 px pill for the chosen page and 6 px dots for the others, 4
// px apart.
class OfferDots : public QWidget {
 public:
  explicit OfferDots(QWidget* parent) : QWidget(parent) { setFixedHeight(6); }
  void set(int count, int selected) {
    count_ = count;
    selected_ = selected;
    // Has to agree with the steps taken in paintEvent. For three pages: 16 + 2 * 6 + 2 * 4 = 36.
    setFixedWidth(count <= 0 ? 0 : 16 + (count - 1) * 6 + (count - 1) * 4);
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    double x = 0;
    for (int i = 0; i < count_; ++i) {
      const double w = i == selected_ ? 16 : 6;
      // x counts from the start side. Right to left it is mirrored, less the mark's own width, so
      // page 0 is the rightmost mark, on the same side as the first card.
      const double at = rtl ? width() - x - w : x;
      p.setBrush(i == selected_ ? QColor(AppColors::brand) : QColor(AppColors::textMuted));
      p.drawRoundedRect(QRectF(at, 0, w, 6), 3, 3);
      x += w + 4;
    }
  }

 private:
  int count_ = 0;
  int selected_ = 0;
};

// One tile of the facts grid. It is created without a parent and belongs to the grid's widget once
// addWidget has taken it. An empty sub leaves out the third line instead of keeping a blank one.
QWidget* keyFact(AppIcon icon, const QString& label, const QString& value, const QString& sub) {
  auto* tile = new QWidget;
  tile->setObjectName(QStringLiteral("offerKeyFact"));
  tile->setProperty("label", label);
  // A plain QWidget paints no background by itself; with this set it fills itself with the
  // palette's Window colour, which is replaced below.
  tile->setAutoFillBackground(true);
  QPalette palette = tile->palette();
  palette.setColor(QPalette::Window, QColor(AppColors::surfaceAlt));
  tile->setPalette(palette);
  auto* column = new QVBoxLayout(tile);
  column->setContentsMargins(AppSpacing::sm, AppSpacing::xs, AppSpacing::sm, AppSpacing::xs);
  column->setSpacing(0);
  auto* head = new QHBoxLayout;
  head->setSpacing(AppSpacing::xs);
  head->addWidget(new AppIconView(icon, 14, AppColors::textMuted, tile));
  head->addWidget(new AppText(label, AppTextStyles::size11.c(AppColors::textMuted), 1, tile), 1);
  column->addLayout(head);
  auto* valueText = new AppText(value, AppTextStyles::size13.c(AppColors::textPrimary), 1, tile);
  valueText->setObjectName(QStringLiteral("offerKeyFactValue"));
  column->addWidget(valueText);
  if (!sub.isEmpty()) {
    auto* subText = new AppText(sub, AppTextStyles::size11.c(AppColors::textSecondary), 1, tile);
    subText->setObjectName(QStringLiteral("offerKeyFactSub"));
    column->addWidget(subText);
  }
  return tile;
}

// A pet's square opens its photo whole (click, Enter or Space); a square without one does nothing.
class PetPhotoOpener : public QObject {
 public:
  // Being a child of the image, the opener is deleted with it, so the caller can create it and
  // keep no pointer.
  explicit PetPhotoOpener(ReserveNetworkImage* image) : QObject(image), image_(image) {
    image->setFocusPolicy(Qt::StrongFocus);
    image->setAccessibleName(QStringLiteral("عکس پت"));
    image->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    // Asked again on each entry, since the picture may arrive after the opener was made.
    if (event->type() == QEvent::Enter) image_->setCursor(image_->showsPicture() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    bool open = false;
    if (event->type() == QEvent::MouseButtonRelease) {
      auto* mouse = static_cast<QMouseEvent*>(event);
      // The release has to be inside the square, so sliding off before letting go cancels the
      // click.
      open = mouse->button() == Qt::LeftButton && image_->rect().contains(mouse->position().toPoint());
    } else if (event->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent*>(event)->key();
      open = key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space;
    }
    // Only an event that opens the viewer is consumed; without a picture it passes on to the image
    // as usual.
    if (open && image_->showsPicture()) {
      showPhotoViewer(image_, image_->picture());
      return true;
    }
    return false;
  }

 private:
  ReserveNetworkImage* image_;
};

// Returns null when there are no pets, and the caller then adds nothing to the card.
QWidget* petStrip(const QList<DriverPetItem>& pets) {
  if (pets.isEmpty()) return nullptr;
  auto* strip = new QWidget;
  strip->setObjectName(QStringLiteral("offerPetStrip"));
  auto* row = new QHBoxLayout(strip);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);
  for (const DriverPetItem& pet : pets) {
    auto* cell = new QWidget(strip);
    cell->setFixedWidth(96);
    auto* column = new QVBoxLayout(cell);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    ReserveImageFallback fallback;
    fallback.icon = AppIcon::paw;
    fallback.iconShare = 0.4;
    auto* photo = new ReserveNetworkImage(pet.pictureUrl, 72, fallback, false, cell);
    photo->setObjectName(QStringLiteral("offerPetPhoto"));
    new PetPhotoOpener(photo);
    column->addWidget(photo, 0, Qt::AlignHCenter);
    column->addWidget(new AppText(pet.name, AppTextStyles::size12.c(AppColors::textPrimary), 1, cell), 0, Qt::AlignHCenter);
    QStringList parts;
    // Blank parts are dropped before joining, so a pet with a kind but no breed shows just the
    // kind, with no stray bullet.
    for (const QString& part : {pet.kind, pet.breed})
      if (!part.trimmed().isEmpty()) parts << part.trimmed();
    if (!parts.isEmpty()) column->addWidget(new AppText(parts.join(QStringLiteral(" • ")), AppTextStyles::size11.c(AppColors::textSecondary), 1, cell), 0, Qt::AlignHCenter);
    row->addWidget(cell);
  }
  row->addStretch(1);
  return strip;
}

}  // namespace

// --- Card ------------------------------------------------------------------------------------

DriverOfferCard::DriverOfferCard(DriverTrip trip, std::shared_ptr<DriverRepository> repository, BrivelMapPoint driver, UrlOpener* opener,
                                 QWidget* parent)
    : QWidget(parent), trip_(std::move(trip)), repository_(std::move(repository)), driver_(driver), opener_(opener) {
  setObjectName(QStringLiteral("offerCard"));
  setProperty("tripId", trip_.id);
  // Set on the card itself, because the strip it sits in is laid out left to right and children
  // inherit that direction.
  setLayoutDirection(Qt::RightToLeft);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(AppSpacing::sm, AppSpacing::sm, AppSpacing::sm, AppSpacing::sm);
  column->setSpacing(AppSpacing::sm);
  // The card is drawn from the offer at once, and the detail is merged in later. Without a
  // repository it stays as the offer describes it.
  render();
  if (repository_) enrich(trip_.id);
}

// The card can be deleted while the request is running. The coroutine therefore holds its own
// reference to the repository and, after the await, reaches the card only through the QPointer. If
// no detail comes back the card keeps showing the offer.
QCoro::Task<void> DriverOfferCard::enrich(qint64 id) {
  QPointer<DriverOfferCard> self(this);
  std::shared_ptr<DriverRepository> repository = repository_;
  const std::optional<DriverTrip> detail = co_await repository->loadTripDetail(id);
  if (!self || !detail) co_return;
  self->trip_ = mergeTripDetail(self->trip_, *detail);
  self->render();
}

// Runs from the constructor and again after enrich has merged the detail. It makes new buttons
// each time and points accept_ and reject_ at them, so state that must outlast a render has to sit
// in a member, as busy_ does.
void DriverOfferCard::render() {
  auto* column = static_cast<QVBoxLayout*>(layout());
  while (QLayoutItem* item = column->takeAt(0)) {
    if (item->widget()) item->widget()->deleteLater();
    delete item;
  }
  const DriverTripKind kind = trip_.kind();
  // The kind's colour tints the car tile and fills the accept button here; applyFrames takes the
  // frame's border from the same function.
  const AdaptiveColor colour = driverKindColour(kind);
  column->addWidget(new TripKindBanner(trip_, this));

  auto* header = new QWidget(this);
  auto* headRow = new QHBoxLayout(header);
  headRow->setContentsMargins(0, 0, 0, 0);
  headRow->setSpacing(AppSpacing::sm);
  auto* tile = new QWidget(header);
  tile->setFixedSize(40, 40);
  tile->setAutoFillBackground(true);
  QPalette palette = tile->palette();
  palette.setColor(QPalette::Window, atOpacity(colour, 0.15));
  tile->setPalette(palette);
  auto* tileLayout = new QVBoxLayout(tile);
  tileLayout->setContentsMargins(9, 9, 9, 9);
  tileLayout->addWidget(new AppIconView(AppIcon::car, 22, colour, tile));
  headRow->addWidget(tile);
  auto* titles = new QVBoxLayout;
  titles->setSpacing(0);
  auto* title = new AppText(QStringLiteral("پیشنهاد سفر #") + toPersianDigits(QString::number(trip_.id)), AppTextStyles::size14.c(AppColors::textPrimary), 1, header);
  title->setObjectName(QStringLiteral("offerTitle"));
  titles->addWidget(title);
  const QString owner = trip_.ownerRidesAlong ? QStringLiteral("صاحب پت همراه است") : QStringLiteral("فقط حمل پت");
  auto* pets = new AppText(formatPersianNumber(double(trip_.pets.size()), 0) + QStringLiteral(" پت · ") + owner, AppTextStyles::size12.c(AppColors::textSecondary), 1, header);
  pets->setObjectName(QStringLiteral("offerPets"));
  titles->addWidget(pets);
  headRow->addLayout(titles, 1);
  auto* prices = new QVBoxLayout;
  prices->setSpacing(0);
  // The fare counts up to its figure as the card comes on screen.
  auto* price = new AnimatedNumberText(driverMoneyText(trip_.price), AppTextStyles::size14.c(AppColors::success), header);
  price->setObjectName(QStringLiteral("offerPrice"));
  price->setMaxLines(1);
  price->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
  prices->addWidget(price);
  auto* payment = new AppText(trip_.paymentTitle, AppTextStyles::size11.c(AppColors::textSecondary), 1, header);
  payment->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
  prices->addWidget(payment);
  headRow->addLayout(prices);
  column->addWidget(header);

  auto* scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("offerCardScroll"));
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* content = new QWidget;
  auto* contentColumn = new QVBoxLayout(content);
  contentColumn->setContentsMargins(0, 0, 0, 0);
  contentColumn->setSpacing(10);
  auto* facts = new QWidget(content);
  auto* grid = new QGridLayout(facts);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setSpacing(8);
  // Either distance may be missing, and the optional is handed on as it is. The minutes are worked
  // out from the distance alone, so the two lines of a tile rest on the same figure.
  const std::optional<double> toOrigin = driverDistanceKm(driver_, trip_.origin());
  const std::optional<double> length = driverTripLengthKm(trip_);
  grid->addWidget(keyFact(AppIcon::mapPin, QStringLiteral("تا مبدأ"), driverDistanceText(toOrigin), driverMinutesText(toOrigin)), 0, 0);
  grid->addWidget(keyFact(AppIcon::ruler, QStringLiteral("طول سفر"), driverDistanceText(length), driverMinutesText(length)), 0, 1);
  grid->addWidget(keyFact(AppIcon::clock, QStringLiteral("زمان حرکت"), driverDepartureText(trip_), {}), 1, 0);
  grid->addWidget(keyFact(AppIcon::car, QStringLiteral("نوع سفر"), driverTripShapeText(trip_), driverTripShapeSubline(trip_)), 1, 1);
  contentColumn->addWidget(facts);
  if (QWidget* strip = petStrip(trip_.pets)) contentColumn->addWidget(strip);
  contentColumn->addWidget(new DriverTripDetailsBody(trip_, opener_, content));
  // The scroll area stretches its content to the full height, and this takes up the spare room so
  // that the facts stay packed at the top.
  contentColumn->addStretch(1);
  scroll->setWidget(content);
  // The only stretching row of the card: a long description scrolls inside it while the price and
  // the buttons stay in view.
  column->addWidget(scroll, 1);

  auto* actions = new QHBoxLayout;
  actions->setSpacing(AppSpacing::sm);
  reject_ = new AppButton(driverTripKindDeclineLabel(kind), AppButtonVariant::destructiveSecondary, AppButtonSize::medium, this);
  reject_->setObjectName(QStringLiteral("offerReject"));
  // Starts from the primary style and replaces just the fill, so the rest of the button follows
  // the shared design.
  AppButtonStyle acceptStyle = AppButtonStyle::of(AppButtonVariant::primary, AppButtonSize::medium);
  acceptStyle.fill = colour;
  accept_ = new AppButton(driverTripKindAcceptLabel(kind), acceptStyle, this);
  accept_->setObjectName(QStringLiteral("offerAccept"));
  actions->addWidget(reject_, 1);
  actions->addWidget(accept_, 2);
  column->addLayout(actions);
  connect(accept_, &AppButton::pressed, this, &DriverOfferCard::acceptPressed);
  connect(reject_, &AppButton::pressed, this, &DriverOfferCard::rejectPressed);
  // The buttons are new, so a busy state set before this render has to be put on them again.
  setBusy(busy_);
}

// Both buttons are blocked, but only accept shows the loading state. render has to have run first,
// since the button pointers are null until then.
void DriverOfferCard::setBusy(bool busy) {
  busy_ = busy;
  accept_->setEnabled(!busy);
  reject_->setEnabled(!busy);
  accept_->setLoading(busy);
}

// --- Sheet -----------------------------------------------------------------------------------

NewTripOfferSheet::NewTripOfferSheet(DriverOfferSheetState state, std::shared_ptr<DriverRepository> repository, DriverOfferSheetCallbacks callbacks,
                                     UrlOpener* opener, QWidget* parent)
    : QWidget(parent),
      state_(std::move(state)),
      repository_(std::move(repository)),
      callbacks_(std::move(callbacks)),
      opener_(opener),
      fraction_(offer_sheet::kInitialFraction),
      pageAnimation_(new QVariantAnimation(this)) {
  setObjectName(QStringLiteral("newTripOfferSheet"));
  setLayoutDirection(Qt::RightToLeft);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 8);
  column->setSpacing(0);
  handle_ = new OfferSheetHandle(this, this);
  column->addWidget(handle_);

  counter_ = new QWidget(this);
  counter_->setObjectName(QStringLiteral("offerCounter"));
  counter_->setFixedHeight(kCounterHeight);
  auto* counterRow = new QHBoxLayout(counter_);
  counterRow->setContentsMargins(AppSpacing::md, 0, AppSpacing::md, 0);
  counterRow->setSpacing(AppSpacing::sm);
  counterChip_ = new AppText({}, AppTextStyles::size12.c(AppColors::brand), 1, counter_);
  counterChip_->setObjectName(QStringLiteral("offerCounterChip"));
  counterPosition_ = new AppText({}, AppTextStyles::size12.c(AppColors::textSecondary), 1, counter_);
  counterPosition_->setObjectName(QStringLiteral("offerCounterPosition"));
  dots_ = new OfferDots(counter_);
  counterRow->addWidget(counterChip_, 1);
  counterRow->addWidget(counterPosition_);
  counterRow->addWidget(dots_);
  column->addWidget(counter_);

  pages_ = new QScrollArea(this);
  pages_->setObjectName(QStringLiteral("offerPages"));
  pages_->setFrameShape(QFrame::NoFrame);
  pages_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  pages_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  pages_->setLayoutDirection(Qt::LeftToRight);  // placed by hand, the first offer at the right
  // No parent is given because setWidget below takes ownership. With the strip and the scroll area
  // both left to right, the scroll value is the pixel offset from the strip's left edge, which
  // placePages counts on.
  strip_ = new QWidget;
  strip_->setLayoutDirection(Qt::LeftToRight);
  stripLayout_ = new QHBoxLayout(strip_);
  stripLayout_->setContentsMargins(0, 0, 0, 0);
  stripLayout_->setSpacing(kPageGap);
  pages_->setWidget(strip_);
  // The viewport's width and height decide the card size, and it can be resized apart from the
  // sheet. eventFilter places the pages again when that happens.
  pages_->viewport()->installEventFilter(this);
  column->addWidget(pages_, 1);

  pageAnimation_->setDuration(250);
  pageAnimation_->setEasingCurve(QEasingCurve::InOutQuad);
  // The scroll bars are switched off for the eye only; the horizontal one still holds the
  // position, so moving the pages means setting its value.
  connect(pageAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) { pages_->horizontalScrollBar()->setValue(value.toInt()); });

  // Must come before rebuildCards, which clamps page_ and draws the counter and the frames from
  // it.
  page_ = offer_sheet::initialPage(state_.selectedIndex, int(state_.offers.size()));
  rebuildCards();
  applyHeight();
  QPointer<NewTripOfferSheet> self(this);
  // Queued, so the owner's height callback runs from the event loop and not while the sheet is
  // still being constructed.
  QMetaObject::invokeMethod(this, [self] { if (self) self->report(); }, Qt::QueuedConnection);
}

double NewTripOfferSheet::screenHeight() const {
  const QWidget* top = window();
  return top ? top->height() : 800;
}

void NewTripOfferSheet::setState(DriverOfferSheetState state) {
  // Worked out before state_ is overwritten below. Only ids and their order are compared: the same
  // offers in another order count as a change, while a new price on the same offer does not.
  const bool sameOffers = [&] {
    if (state.offers.size() != state_.offers.size()) return false;
    for (qsizetype i = 0; i < state.offers.size(); ++i)
      if (state.offers[i].id != state_.offers[i].id) return false;
    return true;
  }();
  const bool driverMoved = state.driver.isValid() != state_.driver.isValid();
  state_ = std::move(state);
  if (!sameOffers || driverMoved) rebuildCards();
  // After the rebuild, so that newly made cards, which start out not busy, get the flag as well.
  for (DriverOfferCard* card : std::as_const(cards_)) card->setBusy(state_.busy);
  if (!state_.offers.isEmpty()) {
    // An index past the end is pulled back, so 5 with three offers gives 2. The move is not
    // reported through onSelect, as the selection came from the owner; when the owner merely
    // echoes a page the sheet chose, target equals page_ and nothing moves.
    const int target = std::clamp(state_.selectedIndex, 0, int(state_.offers.size()) - 1);
    if (target != page_) {
      page_ = target;
      placePages(true);
    }
  }
  renderChrome();
}

void NewTripOfferSheet::rebuildCards() {
  // Cards keep their merged detail while their offer stays at its place.
  QHash<qint64, DriverOfferCard*> kept;
  // Emptying the layout below deletes its items but not the cards, which remain children of
  // strip_. Each card is then taken out of kept and placed again, and whatever is left there
  // belongs to offers that have gone.
  for (DriverOfferCard* card : std::as_const(cards_)) kept.insert(card->tripId(), card);
  QList<DriverOfferCard*> cards;
  while (stripLayout_->count() > 0) delete stripLayout_->takeAt(0);
  // The strip runs left to right, so the last offer is added first and offer 0 ends at the right.
  // Prepending undoes the reversal for the list: offers A, B, C give the layout C, B, A but cards_
  // A, B, C, so cards_[i] matches offers[i].
  for (qsizetype i = state_.offers.size() - 1; i >= 0; --i) {
    const DriverTrip& offer = state_.offers[i];
    DriverOfferCard* card = kept.take(offer.id);
    if (!card) {
      card = new DriverOfferCard(offer, repository_, state_.driver, opener_, strip_);
      const qint64 id = offer.id;
      // Captures the id and not the trip, so the callback gets the offer as state_ holds it at the
      // time of the tap, and nothing happens if it is no longer there. Returning straight from the
      // loop means it doesn't continue over a list the callback may have replaced.
      connect(card, &DriverOfferCard::acceptPressed, this, [this, id] {
        for (const DriverTrip& trip : std::as_const(state_.offers))
          if (trip.id == id && callbacks_.onAccept) return callbacks_.onAccept(trip);
      });
      connect(card, &DriverOfferCard::rejectPressed, this, [this, id] {
        for (const DriverTrip& trip : std::as_const(state_.offers))
          if (trip.id == id && callbacks_.onReject) return callbacks_.onReject(trip);
      });
    }
    // Kept cards come through here again. Qt moves a filter that is already installed instead of
    // adding a second one, so a press is not seen twice.
    card->installEventFilter(this);
    stripLayout_->addWidget(card);
    cards.prepend(card);
  }
  qDeleteAll(kept);
  cards_ = cards;
  // With three cards on page 2, losing one leaves indexes 0 and 1, so page_ becomes 1 before the
  // counter and the scroll position use it.
  if (!cards_.isEmpty()) page_ = std::clamp(page_, 0, int(cards_.size()) - 1);
  renderChrome();
  placePages(false);
}

void NewTripOfferSheet::renderChrome() {
  const int count = int(state_.offers.size());
  // The same limit of two offers as in sizeHint, which leaves room for the counter only then.
  counter_->setVisible(count >= 2);
  counterChip_->setText(formatPersianNumber(count, 0) + QStringLiteral(" سفر در انتظار پذیرش"));
  counterPosition_->setText(QStringLiteral("سفر ") + formatPersianNumber(page_ + 1, 0) + QStringLiteral(" از ") + formatPersianNumber(count, 0));
  // The header knows dots_ only as a QWidget, since OfferDots is local to this source; the
  // constructor makes it one, which is what the cast relies on.
  static_cast<OfferDots*>(dots_)->set(count, page_);
  for (qsizetype i = 0; i < cards_.size(); ++i) cards_[i]->setProperty("selected", i == page_);
  // Each frame moves from the scale it shows now to its new one.
  scaleFrom_ = scaleShown_;
  if (!scaleAnimation_) {
    scaleAnimation_ = new MotionAnimation(200, this);
    connect(scaleAnimation_, &QVariantAnimation::valueChanged, this, [this] { applyFrames(scaleAnimation_->t()); });
    connect(scaleAnimation_, &QAbstractAnimation::finished, this, [this] { applyFrames(1); });
  }
  // scaleFrom_ had to be copied first, because applyFrames replaces scaleShown_. Drawing at 0
  // leaves the frames where they were, so a page change halfway through an animation carries on
  // from there, say from 0.97.
  scaleAnimation_->stop();
  applyFrames(0);
  scaleAnimation_->play();
}

void NewTripOfferSheet::applyFrames(double t) {
  const int count = int(cards_.size());
  QHash<qint64, double> shown;
  for (qsizetype i = 0; i < cards_.size(); ++i) {
    DriverOfferCard* card = cards_[i];
    // A lone card has no frame and records no scale, so when a second offer joins it, it takes its
    // target scale directly.
    if (count < 2) {
      card->setStyleSheet({});
      continue;
    }
    const double target = i == page_ ? 1.0 : 0.95;
    const double from = scaleFrom_.value(card->tripId(), target);
    const double scale = from + (target - from) * t;
    shown.insert(card->tripId(), scale);
    // The frame shrinks about its centre: a margin of the lost width and height on each side.
    const int dx = int(std::lround(card->width() * (1 - scale) / 2));
    const int dy = int(std::lround(card->height() * (1 - scale) / 2));
    const AdaptiveColor colour = driverKindColour(card->shownTrip().kind());
    // Each arg() fills the lowest marker left, so the colour, dy and dx must come in this order.
    // The #offerCard selector keeps the margin and border off the widgets inside the card.
    card->setStyleSheet(QStringLiteral("#offerCard { margin: %2px %3px; border: 1px solid %1; border-radius: 12px; }")
                            .arg(atOpacity(colour, i == page_ ? 0.7 : 0.3).name(QColor::HexArgb))
                            .arg(dy)
                            .arg(dx));
    // Lets a plain QWidget subclass draw the border from its style sheet.
    card->setAttribute(Qt::WA_StyledBackground, true);
  }
  scaleShown_ = shown;
}

void NewTripOfferSheet::placePages(bool animate) {
  const int viewport = pages_->viewport()->width();
  const int count = int(cards_.size());
  // Before the first layout there is no width to divide; the viewport's resize event brings us
  // back here.
  if (count == 0 || viewport <= 0) return;
  // With several offers the neighbours peek in. A 400 px viewport gives a card of 352 and an edge
  // of 24, so 16 px of a neighbour show beyond the 8 px gap.
  const int cardWidth = count == 1 ? viewport : int(viewport * 0.88);
  const int pagesHeight = pages_->viewport()->height();
  for (DriverOfferCard* card : std::as_const(cards_)) card->setFixedSize(cardWidth, std::max(0, pagesHeight));
  // The frames' margins follow the new size.
  if (scaleAnimation_) applyFrames(scaleAnimation_->state() == QAbstractAnimation::Running ? scaleAnimation_->t() : 1.0);
  const int edge = count == 1 ? 0 : (viewport - cardWidth) / 2;
  // The edge lets the first and last cards be centred as well, not just those in the middle.
  stripLayout_->setContentsMargins(edge, 0, edge, 0);
  strip_->setFixedSize(count * cardWidth + (count - 1) * kPageGap + 2 * edge, std::max(0, pagesHeight));
  // The first offer is at the right: page i sits at index count-1-i of the strip.
  const int slot = count - 1 - page_;
  // With three 352 px cards the strip is 1056 + 16 + 48 = 1120 wide. Page 0 is slot 2, so its
  // target is 2 * 360 = 720, exactly the end of the scroll range (1120 - 400).
  const int target = slot * (cardWidth + kPageGap);
  if (animate) {
    pageAnimation_->stop();
    // Starts from where the strip is now, so a second page change during the first does not jump.
    pageAnimation_->setStartValue(pages_->horizontalScrollBar()->value());
    pageAnimation_->setEndValue(target);
    pageAnimation_->start();
  } else {
    pages_->horizontalScrollBar()->setValue(target);
    // A strip resized while hidden updates the scroll range only when it is shown.
    QPointer<QScrollArea> pages = pages_;
    QMetaObject::invokeMethod(this, [pages, target] { if (pages) pages->horizontalScrollBar()->setValue(target); }, Qt::QueuedConnection);
  }
}

// The path for the sheet's own page changes, by key or by a press on a neighbour. onSelect comes
// last, when page_ already holds the new value, so a setState made from inside it finds nothing
// left to move.
void NewTripOfferSheet::pageTo(int page) {
  if (cards_.isEmpty()) return;
  page = std::clamp(page, 0, int(cards_.size()) - 1);
  if (page == page_) return;
  page_ = page;
  placePages(true);
  renderChrome();
  if (callbacks_.onSelect) callbacks_.onSelect(page);
}

// Changes the height without telling the owner, who hears of it once the drag has ended and the
// fraction has snapped.
void NewTripOfferSheet::dragBy(double dy) {
  fraction_ = offer_sheet::dragged(fraction_, dy, screenHeight());
  applyHeight();
}

void NewTripOfferSheet::endDrag() {
  fraction_ = offer_sheet::snapped(fraction_);
  applyHeight();
  report();
}

void NewTripOfferSheet::toggle() {
  fraction_ = offer_sheet::toggled(fraction_);
  applyHeight();
  report();
}

void NewTripOfferSheet::report() {
  if (callbacks_.onHeightChanged) callbacks_.onHeightChanged(offer_sheet::reportedHeight(fraction_, screenHeight(), int(state_.offers.size())));
}

void NewTripOfferSheet::applyHeight() {
  // The same formula as in sizeHint, and the two must stay equal. The pages get their height
  // before the sheet fixes its own from that sum.
  const int pagesHeight = std::max(offer_sheet::kMinPagesHeight, int(std::round(screenHeight() * fraction_)));
  pages_->setFixedHeight(pagesHeight);
  handle_->update();
  // Exactly as tall as its parts: the overlay gives a sheet the height its content asks for.
  setFixedHeight(sizeHint().height());
  // The overlay places its sheet by the content's height when the window lays out again.
  if (QWidget* top = window(); top && top != this) QCoreApplication::postEvent(top, new QEvent(QEvent::LayoutRequest));
  // The cards have fixed sizes, so no layout stretches them; they have to be given the new height
  // here.
  placePages(false);
}

// The trailing 8 is the column's bottom margin from the constructor. With pages 400 high, two
// offers make 32 + 30 + 400 + 8 = 470 and a single one 440. No offers means no height at all.
QSize NewTripOfferSheet::sizeHint() const {
  if (state_.offers.isEmpty()) return {0, 0};
  const int pagesHeight = std::max(offer_sheet::kMinPagesHeight, int(std::round(screenHeight() * fraction_)));
  return {offer_sheet::kMaxWidth, kHandleHeight + (state_.offers.size() >= 2 ? kCounterHeight : 0) + pagesHeight + 8};
}

void NewTripOfferSheet::keyPressEvent(QKeyEvent* event) {
  // Right to left: the next offer lies to the left.
  if (event->key() == Qt::Key_Left || event->key() == Qt::Key_PageDown) return pageTo(page_ + 1);
  // pageTo clamps, so a key pressed at either end is consumed and changes nothing.
  if (event->key() == Qt::Key_Right || event->key() == Qt::Key_PageUp) return pageTo(page_ - 1);
  QWidget::keyPressEvent(event);
}

bool NewTripOfferSheet::eventFilter(QObject* watched, QEvent* event) {
  if (watched == pages_->viewport() && event->type() == QEvent::Resize) placePages(false);
  // A press on a neighbour's visible edge brings it forward instead of pressing into it.
  if (event->type() == QEvent::MouseButtonPress) {
    // The pointer is only compared with the list. The viewport's events come through here as well
    // and give -1. A found index is the page number, thanks to the order rebuildCards keeps.
    const qsizetype index = cards_.indexOf(static_cast<DriverOfferCard*>(watched));
    if (index >= 0 && index != page_) {
      pageTo(int(index));
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void NewTripOfferSheet::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placePages(false);
}

}  // namespace brivel
