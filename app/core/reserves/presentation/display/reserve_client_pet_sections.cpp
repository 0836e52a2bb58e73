/*
 * Shows a reserve's owner and pet as cards that open on a tap, and fills in a pet that came with
 * too little data. The constructor and setArgs() both run rebuild(), which recreates the tiles
 * from args_, and then decideFetch(), which may start a request for the current petId(). The reply
 * is stored in fetched_ under its id, and displayPet() merges it with the given pet for the tile
 * and its details. With a list of pets the view holds one nested instance per pet instead, and
 * each of these does its own fetching.
 */
#include "app/core/reserves/presentation/display/reserve_client_pet_sections.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPointer>
#include <QVBoxLayout>

#include "app/core/design/app_radius.h"
#include "app/core/design/app_text_styles.h"
#include "app/core/network/dio_client.h"
#include "app/core/reserves/data/reserve_pet_lookup.h"
#include "app/core/reserves/domain/reserve_detail_rules.h"
#include "app/core/reserves/presentation/display/reserve_detail_body.h"
#include "app/core/reserves/presentation/display/reserve_network_image.h"
#include "app/core/reserves/presentation/display/reserve_sheet_parts.h"
#include "app/core/theme/app_colors.h"
#include "app/core/widgets/app_icon.h"
#include "app/core/widgets/tinted_frame.h"
#include "app/core/widgets/widget_support.h"

namespace brivel {
namespace {

// A url of blanks counts as no picture, so such a pet still qualifies for a fetch.
bool hasPicture(const std::optional<CompanionReservationPet>& pet) { return pet && pet->pictureUrl && !pet->pictureUrl->trimmed().isEmpty(); }

}  // namespace

// --- expand tile -----------------------------------------------------------------------------

ReserveExpandTile::ReserveExpandTile(QWidget* leading, QString title, QString subtitle, std::function<QWidget*()> body, QWidget* parent)
    : QWidget(parent), leading_(leading), build_(std::move(body)) {
  auto* frame = new TintedFrame(TintedFrameStyle{AppColors::surface, 1, AppColors::border, 1, AppRadius::lg});
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(frame);
  column_ = new QVBoxLayout(frame);
  column_->setContentsMargins(AppSpacing::md, AppSpacing::md, AppSpacing::md, AppSpacing::md);
  column_->setSpacing(AppSpacing::md);
  header_ = new QWidget;
  header_->setCursor(Qt::PointingHandCursor);
  auto* row = new QHBoxLayout(header_);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(AppSpacing::md);
  // The leading view sits in a slot of its own, so it can be replaced when the pet's picture
  // arrives.
  leadingSlot_ = new QWidget;
  auto* slotLayout = new QVBoxLayout(leadingSlot_);
  slotLayout->setContentsMargins(0, 0, 0, 0);
  slotLayout->addWidget(leading_);
  row->addWidget(leadingSlot_);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(0);
  title_ = new AppText(std::move(title), AppTextStyles::size14.c(AppColors::textPrimary), 1);
  title_->setObjectName(QStringLiteral("tileTitle"));
  subtitle_ = new AppText(std::move(subtitle), AppTextStyles::size11.c(AppColors::textMuted), 1);
  subtitle_->setObjectName(QStringLiteral("tileSubtitle"));
  texts->addWidget(title_);
  texts->addWidget(subtitle_);
  row->addLayout(texts, 1);
  row->addWidget(new AppIconView(AppIcon::chevronDown, 18, AppColors::textMuted));
  column_->addWidget(header_);
}

// A non-null body_ is itself the expanded state, so asking for the state the tile already has
// neither builds a second body nor emits the signal.
void ReserveExpandTile::setExpanded(bool expanded) {
  if (expanded == isExpanded()) return;
  if (expanded) {
    body_ = build_ ? build_() : nullptr;
    // Without a builder, or when it returns null, an empty widget stands in; with body_ left null
    // the tile would still count as collapsed.
    if (!body_) body_ = new QWidget;
    column_->addWidget(body_);
  } else {
    // Hidden at once so that the layout closes the gap; the deletion waits for the event loop, so
    // code still running in the body can finish.
    body_->hide();
    body_->deleteLater();
    body_ = nullptr;
  }
  Q_EMIT expandedChanged(expanded);
}

void ReserveExpandTile::setTitle(const QString& title) { title_->setText(title); }
void ReserveExpandTile::setSubtitle(const QString& subtitle) { subtitle_->setText(subtitle); }
QString ReserveExpandTile::subtitle() const { return subtitle_->text(); }

void ReserveExpandTile::setLeading(QWidget* leading) {
  leading_->hide();
  leading_->deleteLater();
  leading_ = leading;
  leadingSlot_->layout()->addWidget(leading_);
}

void ReserveExpandTile::mouseReleaseEvent(QMouseEvent* event) {
  // header_ is laid out inside the frame, so its geometry is in the frame's coordinates and the
  // point is mapped there first. A release over the open body falls outside and toggles nothing.
  if (event->button() == Qt::LeftButton && header_->geometry().contains(header_->parentWidget()->mapFrom(this, event->position().toPoint()))) {
    toggle();
  }
  QWidget::mouseReleaseEvent(event);
}

// --- the sections ----------------------------------------------------------------------------

ReserveClientPetSections::ReserveClientPetSections(ReserveClientPetArgs args, HttpClient* client, QWidget* parent)
    : QWidget(parent), client_(client ? *client : DioClient::instance().httpClient()), args_(std::move(args)) {
  setObjectName(QStringLiteral("reserveClientPetSections"));
  setLayoutDirection(Qt::RightToLeft);
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(0, 0, 0, 0);
  column_->setSpacing(12);
  rebuild();
  decideFetch();
}

void ReserveClientPetSections::setArgs(ReserveClientPetArgs args) {
  args_ = std::move(args);
  rebuild();
  decideFetch();
}

// The reserve's own pet wins when its id is positive: a pet with id 0 and a userPetId of 42 give
// 42. A result of 0 or less means there is no pet to look up.
qint64 ReserveClientPetSections::petId() const { return args_.pet && args_.pet->id > 0 ? args_.pet->id : args_.userPetId; }

std::optional<CompanionReservationPet> ReserveClientPetSections::displayPet() const {
  return mergeReservePet(args_.pet, fetched_.value(petId()));
}

// Without the test for 0 a view with no pet would count as loading, as petId() and an idle
// loadingFor_ are then both 0.
bool ReserveClientPetSections::isLoading() const { return loadingFor_ != 0 && loadingFor_ == petId(); }

void ReserveClientPetSections::rebuild() {
  // takeAt() hands the layout item to the caller, who must delete it. The widget in it is
  // separate; it is hidden first so that old and new cards don't show together until its deletion.
  while (QLayoutItem* item = column_->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      w->hide();
      w->deleteLater();
    }
    delete item;
  }
  ownerTile_ = nullptr;
  petTile_ = nullptr;
  nested_.clear();
  if (args_.showOwner) {
    // The body is built on a later tap, so the lambda holds a copy of the arguments and does not
    // depend on args_.
    const ReserveClientPetArgs a = args_;
    ownerTile_ = new ReserveExpandTile(new ReserveNetworkImage(a.ownerPictureUrl, 48, {.icon = AppIcon::user}), a.ownerName,
                                       QStringLiteral("صاحب پت · اطلاعات تماس"), [a]() -> QWidget* {
                                         auto* header = new QWidget;
                                         auto* line = new QHBoxLayout(header);
                                         line->setContentsMargins(0, 0, 0, 0);
                                         line->setSpacing(AppSpacing::md);
                                         line->addWidget(new ReserveNetworkImage(a.ownerPictureUrl, 56, {.icon = AppIcon::user}));
                                         line->addWidget(new AppText(a.ownerName, AppTextStyles::size14.c(AppColors::textPrimary), 1), 1);
                                         QList<QWidget*> rows{new ReserveDetailRow(QStringLiteral("نام و نام خانوادگی"), a.ownerName),
                                                              new ReserveDetailRow(QStringLiteral("شماره تماس"), a.phone),
                                                              new ReserveDetailRow(QStringLiteral("ایمیل"), a.email)};
                                         if (!a.phone.trimmed().isEmpty()) rows.append(new ReserveCallButton(a.phone, a.ownerName));
                                         return new ReserveDetailSection(QStringLiteral("مشخصات صاحب پت"), AppIcon::user, rows, header);
                                       });
    ownerTile_->setObjectName(QStringLiteral("reserve-owner"));
    column_->addWidget(ownerTile_);
  }
  if (!args_.pets.isEmpty()) {
    for (const CompanionReservationPet& pet : args_.pets) {
      // pets stays empty in these arguments, so the nested view takes the single-pet path below
      // and the nesting ends after one level.
      ReserveClientPetArgs one;
      one.ownerName = args_.ownerName;
      one.pet = pet;
      one.showOwner = false;
      one.petName = pet.name;
      one.userPetId = pet.id;
      auto* card = new ReserveClientPetSections(std::move(one), &client_);
      card->setObjectName(QStringLiteral("reservation-pet-%1-%2").arg(pet.id).arg(pet.name));
      nested_.append(card);
      column_->addWidget(card);
    }
    return;
  }
  const std::optional<CompanionReservationPet> shown = displayPet();
  petTile_ = new ReserveExpandTile(new ReserveNetworkImage(shown ? shown->pictureUrl : std::nullopt, 48, {.icon = AppIcon::paw}),
                                   shown && !shown->name.isEmpty() ? shown->name : args_.petName, isLoading() ? kLoading : kTapHint,
                                   [this] { return petDetails(); });
  petTile_->setObjectName(QStringLiteral("reserve-pet-%1").arg(petId()));
  column_->addWidget(petTile_);
}

// Built from what is known at the moment of expansion. A known pet gets the file section, a bare
// name gets a single row, and the earlier records need a positive id; with none of these the box
// is empty.
QWidget* ReserveClientPetSections::petDetails() {
  auto* box = new QWidget;
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  const std::optional<CompanionReservationPet> pet = displayPet();
  const QString shownName = pet && !pet->name.isEmpty() ? pet->name : args_.petName;
  if (pet) {
    column->addWidget(new ReservePetFileSection(*pet, true, 1));
  } else if (!args_.petName.isEmpty()) {
    column->addWidget(new ReserveDetailSection(QStringLiteral("پرونده ") + args_.petName, AppIcon::paw,
                                               {new ReserveDetailRow(QStringLiteral("نام پت"), args_.petName)}));
  }
  if (petId() > 0) {
    column->addWidget(new ReserveDetailSection(QStringLiteral("سوابق و نسخه\u200cهای قبلی ") + shownName, AppIcon::history,
                                               {new PetRecordsList(petId(), &client_)}));
  }
  return box;
}

void ReserveClientPetSections::refreshPetTile() {
  if (!petTile_) return;
  const std::optional<CompanionReservationPet> shown = displayPet();
  petTile_->setTitle(shown && !shown->name.isEmpty() ? shown->name : args_.petName);
  petTile_->setSubtitle(isLoading() ? kLoading : kTapHint);
  petTile_->setLeading(new ReserveNetworkImage(shown ? shown->pictureUrl : std::nullopt, 48, {.icon = AppIcon::paw}));
  if (petTile_->isExpanded()) {  // the details follow what is now known
    // Collapsing and expanding runs petDetails() again, so expandedChanged is emitted twice and a
    // records list inside loads anew.
    petTile_->setExpanded(false);
    petTile_->setExpanded(true);
  }
}

void ReserveClientPetSections::decideFetch() {
  if (!args_.pets.isEmpty()) return;
  const qint64 id = petId();
  refreshPetTile();  // a fetched pet shows only under its own id
  // The last id asked for is remembered, so setArgs() with the same pet sends no second request,
  // whether the first is still running or done.
  if (id <= 0 || id == lastRequested_) return;
  if (!reservePetIsSparse(args_.pet) && hasPicture(args_.pet)) return;
  lastRequested_ = id;
  // Set before the refresh, as the tile's subtitle depends on isLoading().
  loadingFor_ = id;
  refreshPetTile();
  // The lambda captures nothing: its arguments are copied into the coroutine, while captures would
  // die with the lambda when decideFetch() returns. client is a reference and must outlive the
  // request.
  auto run = [](QPointer<ReserveClientPetSections> self, HttpClient& client, qint64 id) -> QCoro::Task<void> {
    std::optional<CompanionReservationPet> pet = co_await loadReserveUserPet(client, id);
    // The view can be deleted during the request; the QPointer is then null.
    if (!self) co_return;
    // Kept under the id it was asked for: a view that moved on to another pet shows none of it.
    self->fetched_.insert(id, std::move(pet));
    // If pet 5 was asked for and setArgs() has since started a request for 8, the reply for 5
    // leaves the loading mark of 8 in place.
    if (self->loadingFor_ == id) self->loadingFor_ = 0;
    // A reply for a pet no longer on display is stored, but it neither refreshes the tile nor
    // emits fetchSettled.
    if (self->petId() != id) co_return;
    self->refreshPetTile();
    Q_EMIT self->fetchSettled();
  };
  QCoro::connect(run(QPointer<ReserveClientPetSections>(this), client_, id), this, [] {});
}

}  // namespace brivel
