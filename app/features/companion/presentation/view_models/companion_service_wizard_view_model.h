// The service wizard's state: the service's details, its packages, the centre's week, and the
// three saves that each step ends with. What a save did is recorded as each request succeeds
// (a created package's id, a picture's link, a delete done), so a retry after a failure part-way
// sends only what is left; the package list cannot be edited while a step saves.
#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPair>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>

#include "app/features/companion/domain/companion_service_records.h"

namespace brivel {

class Clock;
class CompanionRepository;

class CompanionServiceWizardViewModel : public QObject {
  Q_OBJECT
 public:
  CompanionServiceWizardViewModel(std::shared_ptr<CompanionRepository> repository, int serviceId, const Clock* clock = nullptr,
                                  QObject* parent = nullptr);
  ~CompanionServiceWizardViewModel() override;

  int serviceId() const { return serviceId_; }
  const CompanionServiceDraft& draft() const { return draft_; }
  const CompanionEditorLookups& lookups() const { return lookups_; }
  const QList<CompanionServicePackageDraft>& packages() const { return packages_; }
  const QList<CompanionScheduleDay>& schedule() const { return schedule_; }
  const QList<int>& removedPackageIds() const { return removedPackageIds_; }
  bool isLoading() const { return loading_; }
  bool isSaving() const { return saving_; }
  std::optional<int> uploadingPackageIndex() const { return uploadingPackageIndex_; }
  const std::optional<QString>& message() const { return message_; }
  const Clock& clock() const { return clock_; }

  QCoro::Task<void> load();
  void updateService(const CompanionServiceDraft& draft);
  void updateSchedule(int index, const CompanionScheduleDay& day);

  QCoro::Task<bool> saveDetails();
  QCoro::Task<bool> savePackages();
  QCoro::Task<bool> saveSchedule();

  void addPackage(const CompanionServicePackageDraft& package);
  void updatePackage(int index, const CompanionServicePackageDraft& package);
  void removePackage(int index);
  // The package editor's result: added (no index) or put in place, after deleting the saved
  // picture links the edit dropped.
  QCoro::Task<void> savePackageEdit(std::optional<int> index, CompanionServicePackageDraft package);
  QCoro::Task<void> uploadPackageImages(int index, QList<QPair<QByteArray, QString>> images);
  QCoro::Task<void> removePackageImage(int index, int imageIndex);
  void makePackageImageCover(int index, int imageIndex);
  // The new picture's id, or none with the failure in the banner.
  QCoro::Task<std::optional<int>> uploadImage(QByteArray bytes, QString fileName);

 Q_SIGNALS:
  void changed();

 private:
  bool editable() const { return !saving_; }
  QSet<int> knownPackageIds() const;

  std::shared_ptr<CompanionRepository> repository_;
  int serviceId_;
  const Clock& clock_;
  CompanionServiceDraft draft_;
  CompanionEditorLookups lookups_;
  QList<CompanionServicePackageDraft> packages_;
  QList<CompanionScheduleDay> schedule_;
  QList<int> removedPackageIds_;
  QSet<int> loadedPackageIds_;
  bool loading_ = false;
  bool saving_ = false;
  std::optional<int> uploadingPackageIndex_;
  std::optional<QString> message_;
};

}  // namespace brivel
