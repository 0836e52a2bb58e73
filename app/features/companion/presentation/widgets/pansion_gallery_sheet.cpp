/*
 * Feeds the shared venue gallery with one boarding centre's requests and texts. The gallery works
 * through four callbacks: the repository lists and uploads pictures, while the writes object
 * attaches them to the centre and deletes them. The sheet class adds no behaviour of its own, so a
 * change to how the gallery acts belongs in its base.
 */
#include "app/features/companion/presentation/widgets/pansion_gallery_sheet.h"

#include "app/core/network/dio_client.h"
#include "app/core/presentation/overlay_host.h"
#include "app/features/companion/data/companion_pansion_repository.h"
#include "app/features/companion/data/pansion_centre_writes.h"
#include "app/features/companion/presentation/widgets/pansion_reserve_widgets.h"

namespace brivel {
namespace {

// The callbacks capture the shared pointers by value, so the repository and the writes object live
// as long as the source does. An upload carries no centre id; attach is the step that ties a
// picture id to this centre.
VenueGallerySource pansionGallerySource(int centreId, std::shared_ptr<CompanionPansionRepository> repository, std::shared_ptr<PansionCentreWrites> writes) {
  VenueGallerySource source;
  source.load = [repository, centreId]() { return repository->loadPansionPictures(centreId); };
  source.upload = [repository](QByteArray bytes, QString name) { return repository->uploadPansionPicture(std::move(bytes), std::move(name)); };
  source.attach = [writes, centreId](int pictureId) { return writes->addPansionPicture(centreId, pictureId); };
  source.remove = [writes, centreId](int id) { return writes->deletePansionPicture(id, centreId); };
  return source;
}

VenueGalleryTexts pansionGalleryTexts() {
  VenueGalleryTexts texts;
  texts.objectPrefix = QStringLiteral("pansionGallery");
  texts.countSuffix = QStringLiteral(" تصویر ثبت شده در این مرکز");
  texts.cropTitle = QStringLiteral("برش تصویر گالری پانسیون");
  texts.confirmMessage = QStringLiteral("آیا از حذف این تصویر از گالری پانسیون اطمینان دارید؟");
  texts.loadFailed = QStringLiteral("بارگذاری تصاویر انجام نشد. دوباره امتحان کنید.");
  texts.addFailed = QStringLiteral("افزودن تصویر انجام نشد. دوباره امتحان کنید.");
  texts.removeFailed = QStringLiteral("حذف تصویر انجام نشد. دوباره امتحان کنید.");
  texts.retryLabel = QStringLiteral("تلاش مجدد");
  texts.emptyTitle = QStringLiteral("هنوز تصویری برای این مرکز ثبت نشده است.");
  texts.emptyAddLabel = QStringLiteral("آپلود اولین تصویر");
  return texts;
}

}  // namespace

PansionGallerySheet::PansionGallerySheet(PansionItem centre, std::shared_ptr<CompanionPansionRepository> repository,
                                         std::shared_ptr<PansionCentreWrites> writes, PansionGalleryHooks hooks, QWidget* parent)
    : VenueGallerySheet(pansionGallerySource(centre.id, std::move(repository), std::move(writes)), pansionGalleryTexts(), centre.pictures, std::move(hooks),
                        parent) {}

QCoro::Task<void> showPansionGallerySheet(QWidget* context, PansionItem centre) {
  // Checked before the sheet is created: the sheet has no parent yet, and nothing would own it if
  // there were no overlay to show it.
  if (!OverlayHost::of(context)) co_return;
  auto* sheet = new PansionGallerySheet(centre, makePansionRepository(), std::make_shared<PansionCentreWrites>(DioClient::instance().httpClient()));
  co_await showVenueGallerySheet(context, QStringLiteral("گالری تصاویر: ") + centre.name, std::nullopt, sheet);
}

}  // namespace brivel
