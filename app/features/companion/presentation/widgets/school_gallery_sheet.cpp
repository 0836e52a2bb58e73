/*
 * Adapts the shared venue gallery to a school by supplying its texts and four operations: load,
 * upload, attach and remove. Each operation is a lambda that holds the repository or the writes by
 * shared pointer, so these stay alive as long as the gallery keeps the lambda. One function builds
 * the sheet, and the other shows it and waits for it to close.
 */
#include "app/features/companion/presentation/widgets/school_gallery_sheet.h"

#include "app/core/presentation/overlay_host.h"
#include "app/features/companion/data/companion_school_repository.h"
#include "app/features/companion/data/companion_school_writes.h"

namespace brivel {
namespace {

VenueGalleryTexts schoolGalleryTexts() {
  VenueGalleryTexts texts;
  texts.objectPrefix = QStringLiteral("schoolGallery");
  texts.countSuffix = QStringLiteral(" تصویر در گالری مدرسه");
  texts.cropTitle = QStringLiteral("برش تصویر گالری مدرسه");
  texts.confirmMessage = QStringLiteral("آیا از حذف این تصویر از گالری مدرسه اطمینان دارید؟");
  texts.loadFailed = QStringLiteral("خطا در بارگذاری تصاویر.");
  texts.addFailed = QStringLiteral("افزودن تصویر انجام نشد.");
  texts.removeFailed = QStringLiteral("حذف تصویر انجام نشد.");
  texts.failureText = false;
  texts.retryLabel = QStringLiteral("تلاش دوباره");
  texts.emptyTitle = QStringLiteral("هنوز تصویری ثبت نشده است");
  texts.emptyMessage = QStringLiteral("با «افزودن عکس» اولین تصویر گالری مدرسه را اضافه کنید.");
  return texts;
}

}  // namespace

VenueGallerySheet* makeSchoolGallerySheet(CompanionSchool school, std::shared_ptr<CompanionSchoolRepository> repository, std::shared_ptr<SchoolWrites> writes,
                                          VenueGalleryHooks hooks) {
  // The lambdas need just the id, so they copy that instead of the whole school.
  const int schoolId = school.id;
  VenueGallerySource source;
  source.load = [repository, schoolId]() -> QCoro::Task<QList<PansionPictureItem>> {
    const QList<SchoolPictureItem> rows = co_await repository->loadSchoolPictures(schoolId);
    QList<PansionPictureItem> pictures;
    // The venue gallery works on its own picture type, so the id and url of each row are carried
    // over in the order they came.
    for (const SchoolPictureItem& row : rows) pictures.append(PansionPictureItem{row.id, row.url});
    co_return pictures;
  };
  source.upload = [writes](QByteArray bytes, QString name) { return writes->uploadSchoolPicture(std::move(bytes), std::move(name)); };
  source.attach = [writes, schoolId](int pictureId) { return writes->addSchoolPicture(schoolId, pictureId); };
  // Mind the argument order: the removal takes the picture's id first and the school's second, the
  // reverse of the attach call above.
  source.remove = [writes, schoolId](int id) { return writes->deleteSchoolPicture(id, schoolId); };
  return new VenueGallerySheet(std::move(source), schoolGalleryTexts(), {}, std::move(hooks));
}

QCoro::Task<void> showSchoolGallerySheet(QWidget* context, std::shared_ptr<CompanionSchoolRepository> repository, std::shared_ptr<SchoolWrites> writes,
                                         CompanionSchool school) {
  // Checked before the sheet is built, so no parentless sheet is left behind when there is no
  // host.
  if (!OverlayHost::of(context)) co_return;
  // The school is copied here, not moved, because its name is still needed for the subtitle below.
  VenueGallerySheet* sheet = makeSchoolGallerySheet(school, std::move(repository), std::move(writes));
  co_await showVenueGallerySheet(context, QStringLiteral("گالری تصاویر"), school.name, sheet);
}

}  // namespace brivel
