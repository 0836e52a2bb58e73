/*
 * Shows and edits one venue's pictures, redrawing the whole sheet from its fields at each step.
 * The constructor starts load(), which fills pictures_ through the venue's request; addPictures()
 * and deletePicture() send their own requests and then load again, so the list follows the server.
 * These coroutines may outlive the sheet: each keeps copies of the requests in its frame, and a
 * QPointer it tests after a wait before touching a member. A changed field shows only after the
 * next render().
 */
#include "app/features/companion/presentation/widgets/venue_gallery_sheet.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include <exception>

#include "app/core/design/app_text_styles.h"
#include "app/core/network/api_failure.h"
#include "app/core/presentation/overlay_host.h"
#include "app/core/reserves/presentation/display/reserve_sheet_parts.h"
#include "app/core/theme/app_colors.h"
#include "app/core/utils/digits.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_confirm_dialog.h"
#include "app/core/widgets/app_empty_state.h"
#include "app/core/widgets/app_icon_button.h"
#include "app/core/widgets/app_toast.h"
#include "app/core/widgets/tinted_frame.h"
#include "app/core/widgets/widget_support.h"
#include "app/features/companion/presentation/widgets/pansion_cover_picture.h"
#include "app/features/companion/presentation/widgets/pansion_reserve_widgets.h"

namespace brivel {
namespace {

// Empties nested layouts too. Widgets go by deleteLater() because a redraw can start inside the
// pressed signal of a button being removed; deleting the item frees a nested layout but not a
// widget.
void clearGalleryLayout(QLayout* layout) {
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QWidget* w = item->widget()) w->deleteLater();
    if (QLayout* inner = item->layout()) clearGalleryLayout(inner);
    delete item;
  }
}

// Fills in only the hooks the caller left empty. The lambdas copy their text, so they hold no
// reference to `texts`.
VenueGalleryHooks withGalleryDefaults(VenueGalleryHooks hooks, const VenueGalleryTexts& texts) {
  if (!hooks.pick)
    hooks.pick = [title = texts.cropTitle](QWidget* context) { return pickAndCropImages(context, AppImageCropPreset::landscape, title); };
  if (!hooks.confirm)
    hooks.confirm = [message = texts.confirmMessage](QWidget* context) {
      return confirmAppAction(context, ConfirmArgs{QStringLiteral("حذف تصویر"), message, QStringLiteral("حذف تصویر"), true});
    };
  return hooks;
}

}  // namespace

// hooks_ is built from texts_, so texts_ must stay declared before hooks_ in the class: members
// are initialised in declaration order.
VenueGallerySheet::VenueGallerySheet(VenueGallerySource source, VenueGalleryTexts texts, QList<PansionPictureItem> shown, VenueGalleryHooks hooks,
                                     QWidget* parent)
    : QWidget(parent),
      source_(std::move(source)),
      texts_(std::move(texts)),
      hooks_(withGalleryDefaults(std::move(hooks), texts_)),
      pictures_(std::move(shown)),
      body_(new QVBoxLayout(this)) {
  setObjectName(texts_.objectPrefix + QStringLiteral("Sheet"));
  body_->setContentsMargins(0, 0, 0, 0);
  body_->setSpacing(12);
  // The task runs at once up to its first wait, so the first render() happens inside the
  // constructor and body_ has to be ready by now.
  load();
}

QString VenueGallerySheet::failureText(std::exception_ptr failure, const QString& fallback) const {
  return texts_.failureText ? errorText(failure, fallback) : fallback;
}

QCoro::Task<void> VenueGallerySheet::load() {
  QPointer<VenueGallerySheet> self(this);
  std::function<QCoro::Task<QList<PansionPictureItem>>()> read = source_.load;
  loading_ = pictures_.isEmpty();
  error_.reset();
  render();
  std::optional<QList<PansionPictureItem>> answer;
  std::exception_ptr failure;
  try {
    answer = co_await read();
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  // An empty answer reads like a failed load: it never replaces pictures already shown.
  if (answer && (!answer->isEmpty() || pictures_.isEmpty())) pictures_ = std::move(*answer);
  // A failed reload over shown pictures stays silent: with 4 pictures on screen and a lost
  // connection, error_ remains empty and the 4 stay.
  if (failure && pictures_.isEmpty()) error_ = failureText(failure, texts_.loadFailed);
  loading_ = false;
  render();
}

QCoro::Task<void> VenueGallerySheet::addPictures() {
  QPointer<VenueGallerySheet> self(this);
  // Copied into the frame: the sheet may close while a picture uploads.
  std::function<QCoro::Task<int>(QByteArray, QString)> upload = source_.upload;
  std::function<QCoro::Task<void>(int)> attach = source_.attach;
  // uploading_ is set only once pictures are picked, so it is tested here and again after the
  // picker: if two pickers were opened, the one that finishes while the other's pictures upload is
  // dropped.
  if (uploading_) co_return;
  const QList<AppCroppedImage> picked = co_await hooks_.pick(this);
  if (!self || picked.isEmpty() || self->uploading_) co_return;
  uploading_ = true;
  render();
  std::exception_ptr failure;
  for (const AppCroppedImage& image : picked) {
    try {
      // No look at `self` between the two requests: if the sheet closes during an upload, that
      // picture is still attached and only the ones after it are skipped.
      const int pictureId = co_await upload(image.bytes, image.name);
      co_await attach(pictureId);
    } catch (...) {
      // Only stored here: C++ allows no co_await in a catch block, and the failure path below
      // reloads.
      failure = std::current_exception();
    }
    if (!self) co_return;
    // Stops at the first failure: of 3 picked with the second failing, the first is attached and
    // the third is not sent.
    if (failure) break;
  }
  if (failure) {
    showAppToast(this, failureText(failure, texts_.addFailed), ToastType::error);
    // Pictures before the failed one are linked: show what the server holds.
    co_await load();
    if (!self) co_return;
  } else {
    co_await load();
    if (!self) co_return;
    showAppToast(this, QStringLiteral("تصویر با موفقیت به گالری اضافه شد."));
  }
  // Lowered after the reload so the button stays locked until the new pictures show; load() has
  // drawn with the flag still up, hence one more render().
  uploading_ = false;
  render();
}

// The picture is taken by value: the tile and the list it came from are rebuilt while this waits.
QCoro::Task<void> VenueGallerySheet::deletePicture(PansionPictureItem picture) {
  // A tap while that picture's delete (or its confirmation) runs is ignored.
  if (deleting_.contains(picture.id)) co_return;
  QPointer<VenueGallerySheet> self(this);
  std::function<QCoro::Task<void>(int)> remove = source_.remove;
  // Marked before the question is asked, so the redraw disables this tile's button while the
  // dialog is open. Each later way out with the sheet alive must take the id off again, or the
  // picture could not be deleted afterwards.
  deleting_.insert(picture.id);
  render();
  const bool yes = co_await hooks_.confirm(this);
  if (!self) co_return;
  if (!yes) {
    deleting_.remove(picture.id);
    render();
    co_return;
  }
  std::exception_ptr failure;
  try {
    co_await remove(picture.id);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  deleting_.remove(picture.id);
  if (failure) {
    showAppToast(this, failureText(failure, texts_.removeFailed), ToastType::error);
    render();
    co_return;
  }
  // Off the shown list first, so the last picture's empty reload can take its place.
  pictures_.removeIf([&](const PansionPictureItem& shown) { return shown.id == picture.id; });
  co_await load();
  if (!self) co_return;
  showAppToast(this, QStringLiteral("تصویر حذف شد."));
}

// Rebuilds everything from the fields. The header row is drawn in each state, so adding stays
// possible over an error; below it comes the first that applies of spinner, error, empty view and
// grid.
void VenueGallerySheet::render() {
  clearGalleryLayout(body_);
  QPointer<VenueGallerySheet> self(this);
  auto* head = new QHBoxLayout;
  auto* count = new AppText(formatPersianNumber(pictures_.size()) + texts_.countSuffix, AppTextStyles::size12.c(AppColors::textSecondary));
  count->setObjectName(texts_.objectPrefix + QStringLiteral("Count"));
  head->addWidget(count, 1);
  auto* add = new AppButton(QStringLiteral("افزودن عکس"), AppButtonVariant::primary, AppButtonSize::small);
  add->setObjectName(texts_.objectPrefix + QStringLiteral("Add"));
  if (uploading_)
    add->setLeading(new AppSpinner(14, 2, AppColors::onBrand));
  else
    add->setIcon(AppIcon::imagePlus);
  add->setEnabled(!uploading_);
  connect(add, &AppButton::pressed, this, [self] {
    if (self) self->addPictures();
  });
  head->addWidget(add);
  body_->addLayout(head);
  if (loading_) {
    body_->addWidget(new AppSpinner(28, 3, AppColors::brand), 0, Qt::AlignHCenter);
    return;
  }
  // Ahead of the empty check: error_ is set only while pictures_ is empty, and the sheet would
  // otherwise claim there are no pictures.
  if (error_) {
    auto* retry = new AppButton(texts_.retryLabel, AppButtonVariant::secondary);
    connect(retry, &AppButton::pressed, this, [self] {
      if (self) self->load();
    });
    body_->addWidget(new AppEmptyState(AppIcon::alertCircle, *error_, std::nullopt, retry));
    return;
  }
  if (pictures_.isEmpty()) {
    AppButton* first = nullptr;
    if (!texts_.emptyAddLabel.isEmpty()) {
      first = new AppButton(texts_.emptyAddLabel, AppButtonVariant::secondary);
      first->setObjectName(texts_.objectPrefix + QStringLiteral("First"));
      first->setIcon(AppIcon::imagePlus);
      connect(first, &AppButton::pressed, this, [self] {
        if (self) self->addPictures();
      });
    }
    auto* empty = new AppEmptyState(AppIcon::image, texts_.emptyTitle, texts_.emptyMessage, first);
    empty->setObjectName(texts_.objectPrefix + QStringLiteral("Empty"));
    body_->addWidget(empty);
    return;
  }
  QList<QWidget*> tiles;
  for (const PansionPictureItem& picture : pictures_) {
    auto* tile = new PansionCoverPicture(PansionCoverArgs{.aspect = 1.1, .tint = AppColors::textMuted, .icon = AppIcon::image, .iconSize = 34});
    tile->setObjectName(texts_.objectPrefix + QStringLiteral("Tile"));
    tile->setUrl(picture.url.isEmpty() ? std::nullopt : std::optional(picture.url));
    // The delete button on a dark disc, so it shows on any picture.
    constexpr AdaptiveColor galleryDisc{0xFF000000, 0xFF000000};
    auto* disc = new TintedFrame(TintedFrameStyle{galleryDisc, 0.6, galleryDisc, 0, 16});
    disc->setFixedSize(32, 32);
    auto* discLayout = new QVBoxLayout(disc);
    discLayout->setContentsMargins(0, 0, 0, 0);
    auto* remove = new AppIconButton(AppIcon::trash, QStringLiteral("حذف تصویر"), AppIconButtonStyle{32, 17, AdaptiveColor{0xFFFFFFFF, 0xFFFFFFFF}});
    remove->setObjectName(texts_.objectPrefix + QStringLiteral("Delete"));
    remove->setEnabled(!deleting_.contains(picture.id));
    connect(remove, &AppIconButton::pressed, this, [self, picture] {
      if (self) self->deletePicture(picture);
    });
    discLayout->addWidget(remove);
    tile->setCornerWidget(disc, 6);
    tiles.append(tile);
  }
  auto* grid = new PansionTileGrid(tiles, 3, 2, 1024);
  grid->followWindow(14);
  grid->setObjectName(texts_.objectPrefix + QStringLiteral("Grid"));
  body_->addWidget(grid);
}

QCoro::Task<void> showVenueGallerySheet(QWidget* context, QString title, std::optional<QString> subtitle, VenueGallerySheet* sheet) {
  OverlayHost* host = OverlayHost::of(context);
  if (!host) {
    // The sheet is owned here until a frame takes it. Its load, already started by the
    // constructor, ends at its QPointer test once the answer comes.
    delete sheet;
    co_return;
  }
  ReserveSheetFrameArgs args;
  args.title = std::move(title);
  args.subtitle = std::move(subtitle);
  args.icon = AppIcon::image;
  args.child = sheet;
  SheetArgs frame = ReserveSheetFrame::sheetArgs();
  frame.maxWidth = 720;
  frame.maxHeightFraction = 0.88;
  // Drawn at full height from the start: the rows arrive after the sheet opens.
  frame.heightFraction = 0.88;
  co_await host->showSheet(new ReserveSheetFrame(std::move(args)), frame);
}

}  // namespace brivel
