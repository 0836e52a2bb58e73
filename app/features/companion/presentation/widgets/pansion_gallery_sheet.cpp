#include "app/features/companion/presentation/widgets/pansion_gallery_sheet.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include <exception>

#include "app/core/design/app_text_styles.h"
#include "app/core/network/api_failure.h"
#include "app/core/network/dio_client.h"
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
#include "app/features/companion/data/companion_pansion_repository.h"
#include "app/features/companion/data/pansion_centre_writes.h"
#include "app/features/companion/presentation/widgets/pansion_centre_details_sheet.h"
#include "app/features/companion/presentation/widgets/pansion_cover_picture.h"
#include "app/features/companion/presentation/widgets/pansion_reserve_widgets.h"

namespace brivel {
namespace {

void clearGalleryLayout(QLayout* layout) {
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QWidget* w = item->widget()) w->deleteLater();
    if (QLayout* inner = item->layout()) clearGalleryLayout(inner);
    delete item;
  }
}

PansionGalleryHooks withGalleryDefaults(PansionGalleryHooks hooks) {
  if (!hooks.pick)
    hooks.pick = [](QWidget* context) { return pickAndCropImages(context, AppImageCropPreset::landscape, QStringLiteral("برش تصویر گالری پانسیون")); };
  if (!hooks.confirm)
    hooks.confirm = [](QWidget* context) {
      return confirmAppAction(context, ConfirmArgs{QStringLiteral("حذف تصویر"), QStringLiteral("آیا از حذف این تصویر از گالری پانسیون اطمینان دارید؟"),
                                                   QStringLiteral("حذف تصویر"), true});
    };
  return hooks;
}

}  // namespace

PansionGallerySheet::PansionGallerySheet(PansionItem centre, std::shared_ptr<CompanionPansionRepository> repository,
                                         std::shared_ptr<PansionCentreWrites> writes, PansionGalleryHooks hooks, QWidget* parent)
    : QWidget(parent),
      centre_(std::move(centre)),
      repository_(std::move(repository)),
      writes_(std::move(writes)),
      hooks_(withGalleryDefaults(std::move(hooks))),
      pictures_(centre_.pictures),
      body_(new QVBoxLayout(this)) {
  setObjectName(QStringLiteral("pansionGallerySheet"));
  body_->setContentsMargins(0, 0, 0, 0);
  body_->setSpacing(12);
  load();
}

QCoro::Task<void> PansionGallerySheet::load() {
  QPointer<PansionGallerySheet> self(this);
  std::shared_ptr<CompanionPansionRepository> repository = repository_;
  loading_ = pictures_.isEmpty();
  error_.reset();
  render();
  std::optional<QList<PansionPictureItem>> answer;
  std::exception_ptr failure;
  try {
    answer = co_await repository->loadPansionPictures(centre_.id);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  // An empty answer reads like a failed load: it never replaces pictures already shown.
  if (answer && (!answer->isEmpty() || pictures_.isEmpty())) pictures_ = std::move(*answer);
  if (failure && pictures_.isEmpty()) error_ = errorText(failure, QStringLiteral("بارگذاری تصاویر انجام نشد. دوباره امتحان کنید."));
  loading_ = false;
  render();
}

QCoro::Task<void> PansionGallerySheet::addPictures() {
  QPointer<PansionGallerySheet> self(this);
  std::shared_ptr<CompanionPansionRepository> repository = repository_;
  std::shared_ptr<PansionCentreWrites> writes = writes_;
  // Read in the frame: the sheet may close while a picture uploads.
  const int centreId = centre_.id;
  if (uploading_) co_return;
  const QList<AppCroppedImage> picked = co_await hooks_.pick(this);
  if (!self || picked.isEmpty() || self->uploading_) co_return;
  uploading_ = true;
  render();
  std::exception_ptr failure;
  for (const AppCroppedImage& image : picked) {
    try {
      const int pictureId = co_await repository->uploadPansionPicture(image.bytes, image.name);
      co_await writes->addPansionPicture(centreId, pictureId);
    } catch (...) {
      failure = std::current_exception();
    }
    if (!self) co_return;
    if (failure) break;
  }
  if (failure) {
    showAppToast(this, errorText(failure, QStringLiteral("افزودن تصویر انجام نشد. دوباره امتحان کنید.")), ToastType::error);
    // Pictures before the failed one are linked: show what the server holds.
    co_await load();
    if (!self) co_return;
  } else {
    co_await load();
    if (!self) co_return;
    showAppToast(this, QStringLiteral("تصویر با موفقیت به گالری اضافه شد."));
  }
  uploading_ = false;
  render();
}

QCoro::Task<void> PansionGallerySheet::deletePicture(PansionPictureItem picture) {
  // A tap while that picture's delete (or its confirmation) runs is ignored.
  if (deleting_.contains(picture.id)) co_return;
  QPointer<PansionGallerySheet> self(this);
  std::shared_ptr<PansionCentreWrites> writes = writes_;
  const int centreId = centre_.id;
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
    co_await writes->deletePansionPicture(picture.id, centreId);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  deleting_.remove(picture.id);
  if (failure) {
    showAppToast(this, errorText(failure, QStringLiteral("حذف تصویر انجام نشد. دوباره امتحان کنید.")), ToastType::error);
    render();
    co_return;
  }
  // Off the shown list first, so the last picture's empty reload can take its place.
  pictures_.removeIf([&](const PansionPictureItem& shown) { return shown.id == picture.id; });
  co_await load();
  if (!self) co_return;
  showAppToast(this, QStringLiteral("تصویر حذف شد."));
}

void PansionGallerySheet::render() {
  clearGalleryLayout(body_);
  QPointer<PansionGallerySheet> self(this);
  auto* head = new QHBoxLayout;
  auto* count = new AppText(formatPersianNumber(pictures_.size()) + QStringLiteral(" تصویر ثبت شده در این مرکز"), AppTextStyles::size12.c(AppColors::textSecondary));
  count->setObjectName(QStringLiteral("pansionGalleryCount"));
  head->addWidget(count, 1);
  auto* add = new AppButton(QStringLiteral("افزودن عکس"), AppButtonVariant::primary, AppButtonSize::small);
  add->setObjectName(QStringLiteral("pansionGalleryAdd"));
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
  if (error_) {
    auto* retry = new AppButton(QStringLiteral("تلاش مجدد"), AppButtonVariant::secondary);
    connect(retry, &AppButton::pressed, this, [self] {
      if (self) self->load();
    });
    body_->addWidget(new AppEmptyState(AppIcon::alertCircle, *error_, std::nullopt, retry));
    return;
  }
  if (pictures_.isEmpty()) {
    auto* first = new AppButton(QStringLiteral("آپلود اولین تصویر"), AppButtonVariant::secondary);
    first->setObjectName(QStringLiteral("pansionGalleryFirst"));
    first->setIcon(AppIcon::imagePlus);
    connect(first, &AppButton::pressed, this, [self] {
      if (self) self->addPictures();
    });
    auto* empty = new AppEmptyState(AppIcon::image, QStringLiteral("هنوز تصویری برای این مرکز ثبت نشده است."), std::nullopt, first);
    empty->setObjectName(QStringLiteral("pansionGalleryEmpty"));
    body_->addWidget(empty);
    return;
  }
  QList<QWidget*> tiles;
  for (const PansionPictureItem& picture : pictures_) {
    auto* tile = new PansionCoverPicture(PansionCoverArgs{.aspect = 1.1, .tint = AppColors::textMuted, .icon = AppIcon::image, .iconSize = 34});
    tile->setObjectName(QStringLiteral("pansionGalleryTile"));
    tile->setUrl(picture.url.isEmpty() ? std::nullopt : std::optional(picture.url));
    // The delete button on a dark disc, so it shows on any picture.
    constexpr AdaptiveColor galleryDisc{0xFF000000, 0xFF000000};
    auto* disc = new TintedFrame(TintedFrameStyle{galleryDisc, 0.6, galleryDisc, 0, 16});
    disc->setFixedSize(32, 32);
    auto* discLayout = new QVBoxLayout(disc);
    discLayout->setContentsMargins(0, 0, 0, 0);
    auto* remove = new AppIconButton(AppIcon::trash, QStringLiteral("حذف تصویر"), AppIconButtonStyle{32, 17, AdaptiveColor{0xFFFFFFFF, 0xFFFFFFFF}});
    remove->setObjectName(QStringLiteral("pansionGalleryDelete"));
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
  grid->setObjectName(QStringLiteral("pansionGalleryGrid"));
  body_->addWidget(grid);
}

QCoro::Task<void> showPansionGallerySheet(QWidget* context, PansionItem centre) {
  OverlayHost* host = OverlayHost::of(context);
  if (!host) co_return;
  ReserveSheetFrameArgs args;
  args.title = QStringLiteral("گالری تصاویر: ") + centre.name;
  args.icon = AppIcon::image;
  args.child = new PansionGallerySheet(centre, makePansionRepository(), std::make_shared<PansionCentreWrites>(DioClient::instance().httpClient()));
  SheetArgs sheet = ReserveSheetFrame::sheetArgs();
  sheet.maxWidth = 720;
  sheet.maxHeightFraction = 0.88;
  // Drawn at full height from the start: the rows arrive after the sheet opens.
  sheet.heightFraction = 0.88;
  co_await host->showSheet(new ReserveSheetFrame(std::move(args)), sheet);
}

}  // namespace brivel
