/*
 * Loads a companion service into an editable draft and writes it back in three steps: details,
 * packages and week. Packages and their keys sit in two parallel lists; work that awaits remembers
 * the key and looks the position up again afterwards. The saves exclude each other through
 * saving_, and the last two need a draft id, which load or saveDetails provides. The coroutines
 * copy the repository pointer so that a request can outlive the view model, and check a QPointer
 * before touching members after an await.
 */
#include "app/features/companion/presentation/view_models/companion_service_wizard_view_model.h"

#include <QPointer>
#include <QStringList>

#include <algorithm>
#include <exception>
#include <utility>

#include "app/core/network/api_failure.h"
#include "app/core/platform/clock.h"
#include "app/features/companion/data/companion_repository.h"
#include "app/features/companion/data/companion_repository_tasks.h"

namespace brivel {

// A serviceId below 1 means a new service: load then reads only the lookups. clock_ is a
// reference, so a clock passed in must outlive the view model; null selects the system clock.
CompanionServiceWizardViewModel::CompanionServiceWizardViewModel(std::shared_ptr<CompanionRepository> repository, int serviceId, const Clock* clock,
                                                                 QObject* parent)
    : QObject(parent), repository_(std::move(repository)), serviceId_(serviceId), clock_(clock ? *clock : Clock::system()) {}

CompanionServiceWizardViewModel::~CompanionServiceWizardViewModel() = default;

// With 4 and 5 loaded, 5 removed and 9 just created, this gives 4, 5 and 9. An id stays in even
// after its delete is done, because loadedPackageIds_ is never reduced.
QSet<int> CompanionServiceWizardViewModel::knownPackageIds() const {
  QSet<int> ids = loadedPackageIds_;
  for (const CompanionServicePackageDraft& package : packages_)
    if (package.id > 0) ids.insert(package.id);
  for (const int id : removedPackageIds_) ids.insert(id);
  return ids;
}

int CompanionServiceWizardViewModel::indexOfKey(quint64 key) const { return int(keys_.indexOf(key)); }

// None can also mean that the package was removed while its upload goes on, so
// isPackageWorkRunning is the one to ask before a save.
std::optional<int> CompanionServiceWizardViewModel::uploadingPackageIndex() const {
  if (!uploadingKey_) return std::nullopt;
  const int at = indexOfKey(*uploadingKey_);
  return at >= 0 ? std::optional<int>(at) : std::nullopt;
}

// Keys are not reused, since nextKey_ only grows, so work begun on the former list gets -1 from
// indexOfKey instead of landing on an unrelated package.
void CompanionServiceWizardViewModel::resetPackages(QList<CompanionServicePackageDraft> packages) {
  packages_ = std::move(packages);
  keys_.clear();
  for (qsizetype i = 0; i < packages_.size(); ++i) keys_.append(nextKey_++);
}

QCoro::Task<void> CompanionServiceWizardViewModel::load() {
  QPointer<CompanionServiceWizardViewModel> self(this);
  const std::shared_ptr<CompanionRepository> repository = repository_;
  loading_ = true;
  message_.reset();
  Q_EMIT changed();
  const CompanionEditorLookups lookups = co_await repository->loadEditorLookups(CompanionModule::services);
  if (!self) co_return;
  lookups_ = lookups;
  std::exception_ptr failure;
  if (serviceId_ > 0) {
    CompanionServiceDraft draft;
    const CompanionFailure unread = co_await companionCapture(repository->loadServiceDraft(serviceId_), &draft);
    if (!self) co_return;
    if (unread) {
      failure = unread.error;
    } else {
      draft_ = draft;
      // Both are asked for before either answer is awaited.
      auto packagesTask = repository->loadServicePackages(serviceId_);
      auto scheduleTask = repository->loadAssistanceSchedule();
      QList<CompanionServicePackageDraft> packages;
      QList<CompanionScheduleDay> schedule;
      const CompanionFailure packagesFailed = co_await companionCapture(std::move(packagesTask), &packages);
      const CompanionFailure scheduleFailed = co_await companionCapture(std::move(scheduleTask), &schedule);
      if (!self) co_return;
      // Packages and schedule are taken independently: if one fails, the other is still shown.
      // When both fail, the message tells of the packages.
      if (!packagesFailed) {
        resetPackages(packages);
        for (const CompanionServicePackageDraft& package : packages) loadedPackageIds_.insert(package.id);
      }
      if (!scheduleFailed) schedule_ = schedule;
      failure = packagesFailed ? packagesFailed.error : scheduleFailed.error;
    }
  }
  // A type id that the lookups do not offer is replaced with the first one offered. This comes
  // before markSaved, so the replacement does not count as unsaved input.
  const QList<CompanionLookupOption>& types = lookups_.companionTypes;
  if (!types.isEmpty() && std::none_of(types.cbegin(), types.cend(), [&](const CompanionLookupOption& o) { return o.id == draft_.companionTypeId; }))
    draft_.companionTypeId = types.first().id;
  if (failure) message_ = errorText(failure);
  loading_ = false;
  markSaved();
  Q_EMIT changed();
}

void CompanionServiceWizardViewModel::markSaved() { saved_ = Saved{draft_, packages_, schedule_, removedPackageIds_}; }

// Compares by value with the last markSaved, so an edit typed and then undone counts as nothing to
// save. Until markSaved has run once there is no baseline, and the answer is no.
bool CompanionServiceWizardViewModel::hasUnsavedInput() const {
  if (!saved_) return false;
  return draft_ != saved_->draft || packages_ != saved_->packages || schedule_ != saved_->schedule || removedPackageIds_ != saved_->removedPackageIds;
}

void CompanionServiceWizardViewModel::updateService(const CompanionServiceDraft& draft) {
  draft_ = draft;
  Q_EMIT changed();
}

void CompanionServiceWizardViewModel::updateSchedule(int index, const CompanionScheduleDay& day) {
  if (index < 0 || index >= schedule_.size()) return;
  schedule_[index] = day;
  Q_EMIT changed();
}

QCoro::Task<std::optional<QString>> CompanionServiceWizardViewModel::sameServiceName() {
  const std::shared_ptr<CompanionRepository> repository = repository_;
  // Taken before the await, after which no member is read; that is why this coroutine needs no
  // QPointer.
  const int assistanceId = draft_.assistanceId;
  if (draft_.id > 0 || assistanceId < 1) co_return std::nullopt;
  CompanionServicesResult services;
  const CompanionFailure unread = co_await companionCapture(repository->loadServices(), &services);
  if (unread) co_return std::nullopt;
  for (const CompanionServiceItem& item : services.items)
    if (item.assistanceId == assistanceId) co_return item.name;
  co_return std::nullopt;
}

QCoro::Task<bool> CompanionServiceWizardViewModel::saveDetails() {
  if (saving_) co_return false;
  QPointer<CompanionServiceWizardViewModel> self(this);
  const std::shared_ptr<CompanionRepository> repository = repository_;
  // An edited service that could not be read must not go out as a new one.
  if (serviceId_ > 0 && draft_.id != serviceId_) {
    message_ = QStringLiteral("اطلاعات این خدمت دریافت نشد؛ صفحه را دوباره باز کنید.");
    Q_EMIT changed();
    co_return false;
  }
  saving_ = true;
  message_.reset();
  Q_EMIT changed();
  std::exception_ptr failure;
  int id = 0;
  const CompanionFailure unsaved = co_await companionCapture(repository->saveService(draft_), &id);
  if (!self) co_return false;
  if (unsaved) {
    failure = unsaved.error;
  } else {
    // Stored before the schedule is read: if that read fails, the next try sends the draft with
    // its id and not as a new service.
    draft_.id = id;
    // Read only when there is no week yet, so days already edited are not overwritten by a later
    // save.
    if (schedule_.isEmpty()) {
      QList<CompanionScheduleDay> schedule;
      const CompanionFailure unread = co_await companionCapture(repository->loadAssistanceSchedule(), &schedule);
      if (!self) co_return false;
      if (unread) failure = unread.error;
      else schedule_ = schedule;
    }
  }
  if (failure) message_ = errorText(failure);
  else markSaved();
  saving_ = false;
  Q_EMIT changed();
  co_return !failure;
}

// Runs in a fixed order and stops at the first failure: pending deletes, then for each package its
// own record followed by its picture links, which need the package id. Returns true only when all
// of it went through.
QCoro::Task<bool> CompanionServiceWizardViewModel::savePackages() {
  if (saving_ || draft_.id < 1) co_return false;
  if (isPackageWorkRunning()) {
    // What ends after the save started would never be linked.
    message_ = QStringLiteral("تا پایان بارگذاری یا حذف تصاویر پکیج صبر کنید.");
    Q_EMIT changed();
    co_return false;
  }
  QPointer<CompanionServiceWizardViewModel> self(this);
  const std::shared_ptr<CompanionRepository> repository = repository_;
  saving_ = true;
  message_.reset();
  Q_EMIT changed();
  std::exception_ptr failure;
  // Each delete done leaves the list at once, so a retry does not ask again.
  while (!removedPackageIds_.isEmpty()) {
    std::exception_ptr undeleted;
    try {
      co_await repository->deleteServicePackage(removedPackageIds_.first());
    } catch (...) {
      undeleted = std::current_exception();
    }
    if (!self) co_return false;
    if (undeleted) {
      failure = undeleted;
      break;
    }
    removedPackageIds_.removeFirst();
  }
  const int serviceId = draft_.id;
  // A failed delete skips this loop altogether. The index stays valid across the awaits because
  // addPackage, updatePackage and removePackage refuse while saving_ is set.
  for (int i = 0; i < packages_.size() && !failure; ++i) {
    const CompanionServicePackageDraft package = packages_[i];
    int id = 0;
    const CompanionFailure unsaved = co_await companionCapture(repository->saveServicePackage(serviceId, package, knownPackageIds()), &id);
    if (!self) co_return false;
    if (unsaved) {
      failure = unsaved.error;
      break;
    }
    // Recorded at once: a retry after a later failure updates this package instead of creating it again.
    if (id < 1) id = package.id;
    packages_[i].id = id;
    QList<CompanionPackageImageDraft> images;
    // Takes a picture's position and its new link id. Writing the id straight into packages_ means
    // that if the third of three pictures fails, the first two already carry their link ids on the
    // next try.
    auto linked = [self, i](int imageIndex, int linkId) {
      if (self && i < self->packages_.size() && imageIndex < self->packages_[i].images.size()) self->packages_[i].images[imageIndex].id = linkId;
    };
    const CompanionFailure unlinked = co_await companionCapture(repository->saveServicePackagePictures(id, packages_[i].images, linked), &images);
    if (!self) co_return false;
    if (unlinked) {
      failure = unlinked.error;
      break;
    }
    CompanionServicePackageDraft rebuilt = packages_[i];
    rebuilt.images = images;
    packages_[i] = rebuilt.withCoverFromImages();
  }
  if (failure) message_ = errorText(failure);
  else markSaved();
  saving_ = false;
  Q_EMIT changed();
  co_return !failure;
}

QCoro::Task<bool> CompanionServiceWizardViewModel::saveSchedule() {
  if (saving_ || draft_.id < 1) co_return false;
  QPointer<CompanionServiceWizardViewModel> self(this);
  const std::shared_ptr<CompanionRepository> repository = repository_;
  saving_ = true;
  message_.reset();
  Q_EMIT changed();
  std::exception_ptr failure;
  try {
    // The whole week goes in one call and no progress is recorded in between, so a retry passes
    // every day again.
    co_await repository->saveAssistanceSchedule(schedule_);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return false;
  if (failure) message_ = errorText(failure);
  else markSaved();
  saving_ = false;
  Q_EMIT changed();
  co_return !failure;
}

// packages_ and keys_ have to keep the same length and order, or indexOfKey would point at the
// wrong card.
void CompanionServiceWizardViewModel::addPackage(const CompanionServicePackageDraft& package) {
  if (!editable()) return;
  packages_.append(package);
  keys_.append(nextKey_++);
  Q_EMIT changed();
}

void CompanionServiceWizardViewModel::updatePackage(int index, const CompanionServicePackageDraft& package) {
  if (!editable() || index < 0 || index >= packages_.size()) return;
  packages_[index] = package;
  Q_EMIT changed();
}

// Nothing is sent from here. A package with a server id is queued for savePackages to delete, and
// one not yet saved just disappears: from ids 4 and 0, removing both queues only 4.
void CompanionServiceWizardViewModel::removePackage(int index) {
  if (!editable() || index < 0 || index >= packages_.size()) return;
  const int id = packages_[index].id;
  if (id > 0 && !removedPackageIds_.contains(id)) removedPackageIds_.append(id);
  packages_.removeAt(index);
  keys_.removeAt(index);
  Q_EMIT changed();
}

// Deletes the dropped picture links first, then merges the editor's result with what the list
// holds by that time. The other edits are kept even when a delete fails.
QCoro::Task<void> CompanionServiceWizardViewModel::savePackageEdit(std::optional<int> index, CompanionServicePackageDraft package,
                                                                   std::optional<CompanionServicePackageDraft> opened) {
  if (!editable()) co_return;
  if (!index) {
    addPackage(package);
    co_return;
  }
  if (*index < 0 || *index >= packages_.size()) co_return;
  QPointer<CompanionServiceWizardViewModel> self(this);
  const std::shared_ptr<CompanionRepository> repository = repository_;
  const quint64 key = keys_[*index];
  const CompanionServicePackageDraft given = opened.value_or(packages_[*index]);
  const int packageId = packages_[*index].id;
  // Link ids the edit still has. If the editor was opened with links 11, 12 and 0 and returns 11,
  // only 12 is deleted: an id below 1 means the picture has no saved link.
  QSet<int> kept;
  for (const CompanionPackageImageDraft& image : package.images) kept.insert(image.id);
  // Every dropped link is tried; one that could not be deleted stays in the package.
  QList<CompanionPackageImageDraft> undeleted;
  std::exception_ptr failure;
  // A count and not a flag, since edits of several packages may overlap; savePackages refuses
  // until it is back at 0.
  ++packageWork_;
  message_.reset();
  Q_EMIT changed();
  for (const CompanionPackageImageDraft& image : given.images) {
    if (image.id < 1 || kept.contains(image.id)) continue;
    std::exception_ptr undone;
    try {
      co_await repository->deleteServicePackagePicture(image.id, packageId);
    } catch (...) {
      undone = std::current_exception();
    }
    if (!self) co_return;
    if (undone) {
      undeleted.append(image);
      if (!failure) failure = undone;
    }
  }
  --packageWork_;
  if (failure) message_ = errorText(failure);
  const int at = indexOfKey(key);
  if (at < 0) {  // removed while the deletes ran
    Q_EMIT changed();
    co_return;
  }
  // Pictures an upload added while the editor was open are not in its result.
  QSet<int> known;
  for (const CompanionPackageImageDraft& image : given.images) known.insert(image.pictureId);
  QList<CompanionPackageImageDraft> images = package.images;
  QSet<int> shown;
  for (const CompanionPackageImageDraft& image : images) shown.insert(image.pictureId);
  // Adds pictures the result lacks. Say the editor opened with pictures 1 and 2 and returned 1,
  // while 3 was uploaded: 3 was unknown to the editor and is added, 2 is left out, giving 1 and 3.
  // Had the delete for 2 failed, it would be added again. The shown set keeps a picture from being
  // added twice.
  for (const CompanionPackageImageDraft& image : packages_[at].images + undeleted)
    if (!shown.contains(image.pictureId) && (!known.contains(image.pictureId) || undeleted.contains(image))) {
      images.append(image);
      shown.insert(image.pictureId);
    }
  packages_[at] = images == package.images ? package : package.withImages(images);
  Q_EMIT changed();
}

// Uploads run one after the other, and a failure does not stop the rest. The list is taken by
// value, so bytes and name stay valid over the awaits.
QCoro::Task<void> CompanionServiceWizardViewModel::uploadPackageImages(int index, QList<QPair<QByteArray, QString>> images) {
  if (uploadingKey_ || !editable() || index < 0 || index >= packages_.size() || images.isEmpty()) co_return;
  QPointer<CompanionServiceWizardViewModel> self(this);
  const std::shared_ptr<CompanionRepository> repository = repository_;
  const quint64 key = keys_[index];
  uploadingKey_ = key;
  message_.reset();
  Q_EMIT changed();
  QList<CompanionPackageImageDraft> added;
  QStringList failedNames;
  std::exception_ptr failure;
  for (const auto& [bytes, name] : images) {
    int pictureId = 0;
    const CompanionFailure failed = co_await companionCapture(repository->uploadCompanionImage(bytes, name), &pictureId);
    if (!self) co_return;
    if (failed) {
      failedNames.append(name);
      if (!failure) failure = failed.error;
      continue;
    }
    // Link id 0: the picture is uploaded but not yet tied to the package, which savePackages does
    // later.
    added.append(CompanionPackageImageDraft{0, pictureId, std::nullopt, bytes});
  }
  uploadingKey_.reset();
  if (failure) {
    // Failures of a.png and b.png give «a.png»، «b.png» in the plural sentence; a single name
    // takes the singular. The reason that follows is that of the first failure only.
    const QString names = QStringLiteral("«") + failedNames.join(QStringLiteral("»، «")) + QStringLiteral("»");
    message_ = (failedNames.size() == 1 ? QStringLiteral("تصویر ") + names + QStringLiteral(" بارگذاری نشد: ")
                                        : QStringLiteral("تصاویر ") + names + QStringLiteral(" بارگذاری نشدند: ")) +
               errorText(failure);
  }
  // The package the pictures were picked for, wherever its card is now; none when it was removed.
  const int at = indexOfKey(key);
  if (at >= 0 && !added.isEmpty()) {
    const CompanionServicePackageDraft& package = packages_[at];
    packages_[at] = package.withImages(package.images + added);
  }
  Q_EMIT changed();
}

// A picture with a saved link leaves the list only after the link is deleted; if that fails it
// stays and the message says why. One without a link goes at once, with no request.
QCoro::Task<void> CompanionServiceWizardViewModel::removePackageImage(int index, int imageIndex) {
  if (!editable() || index < 0 || index >= packages_.size() || imageIndex < 0 || imageIndex >= packages_[index].images.size()) co_return;
  QPointer<CompanionServiceWizardViewModel> self(this);
  const std::shared_ptr<CompanionRepository> repository = repository_;
  message_.reset();
  const quint64 key = keys_[index];
  const int packageId = packages_[index].id;
  // Copied, since after the await the picture may stand at another position; it is then found by
  // equality and not by imageIndex.
  const CompanionPackageImageDraft image = packages_[index].images[imageIndex];
  if (image.id > 0) {
    std::exception_ptr failure;
    ++packageWork_;
    Q_EMIT changed();
    try {
      co_await repository->deleteServicePackagePicture(image.id, packageId);
    } catch (...) {
      failure = std::current_exception();
    }
    if (!self) co_return;
    --packageWork_;
    if (failure) {
      message_ = errorText(failure);
      Q_EMIT changed();
      co_return;
    }
  }
  const int at = indexOfKey(key);
  if (at < 0) {
    Q_EMIT changed();
    co_return;
  }
  QList<CompanionPackageImageDraft> rest = packages_[at].images;
  rest.removeIf([&](const CompanionPackageImageDraft& i) { return i == image; });
  packages_[at] = packages_[at].withImages(rest);
  Q_EMIT changed();
}

// The first picture serves as the cover. Moving index 2 of pictures 5, 6, 7 to the front gives 7,
// 5, 6; index 0 is the cover already, so nothing is done and changed() is not emitted.
void CompanionServiceWizardViewModel::makePackageImageCover(int index, int imageIndex) {
  if (!editable() || index < 0 || index >= packages_.size()) return;
  QList<CompanionPackageImageDraft> images = packages_[index].images;
  if (imageIndex < 1 || imageIndex >= images.size()) return;
  images.move(imageIndex, 0);
  updatePackage(index, packages_[index].withImages(images));
}

QCoro::Task<std::optional<int>> CompanionServiceWizardViewModel::uploadImage(QByteArray bytes, QString fileName) {
  QPointer<CompanionServiceWizardViewModel> self(this);
  const std::shared_ptr<CompanionRepository> repository = repository_;
  message_.reset();
  int id = 0;
  const CompanionFailure failed = co_await companionCapture(repository->uploadCompanionImage(std::move(bytes), std::move(fileName)), &id);
  // The id lives in the coroutine, so the caller gets the outcome even when the view model is
  // gone; only the message is dropped.
  if (!self) co_return failed ? std::nullopt : std::optional<int>(id);
  if (failed) {
    message_ = errorText(failed.error);
    Q_EMIT changed();
    co_return std::nullopt;
  }
  co_return id;
}

}  // namespace brivel
