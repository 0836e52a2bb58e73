// The service wizard's state: the service's details, its packages, the centre's week, and the
// three saves that each step ends with. What a save did is recorded as each request succeeds
// (a created package's id, a picture's link, a delete done), so a retry after a failure part-way
// sends only what is left; the package list cannot be edited while a step saves, and no step saves
// while a package's pictures upload or its picture links are being deleted. Each package keeps
// an identity of its own in the list, so what ends after an await lands on the package it was for,
// wherever that card now is (or nowhere, when it was removed meanwhile).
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
  std::optional<int> uploadingPackageIndex() const;
  // A picture upload or a picture-link delete still runs: the step cannot be saved yet.
  bool isPackageWorkRunning() const { return uploadingKey_.has_value() || packageWork_ > 0; }
  const std::optional<QString>& message() const { return message_; }
  const Clock& clock() const { return clock_; }
  // Something entered since the service was read or last saved: leaving asks first.
  bool hasUnsavedInput() const;

  QCoro::Task<void> load();
  void updateService(const CompanionServiceDraft& draft);
  void updateSchedule(int index, const CompanionScheduleDay& day);

  // The name of a service of the centre with the chosen service type, for a new service; none
  // when there is none or the list could not be read (the save then goes on as before).
  QCoro::Task<std::optional<QString>> sameServiceName();
  QCoro::Task<bool> saveDetails();
  QCoro::Task<bool> savePackages();
  QCoro::Task<bool> saveSchedule();

  void addPackage(const CompanionServicePackageDraft& package);
  void updatePackage(int index, const CompanionServicePackageDraft& package);
  void removePackage(int index);
  // The package editor's result: added (no index) or put in place, after deleting the saved
  // picture links the edit dropped. `opened`: the package as the editor was given it (the one in
  // the list when none); pictures an upload added since stay, and so does a picture whose link
  // could not be deleted.
  QCoro::Task<void> savePackageEdit(std::optional<int> index, CompanionServicePackageDraft package,
                                    std::optional<CompanionServicePackageDraft> opened = std::nullopt);
  // One at a time. Each picture that uploads is added; those that fail are named in the banner.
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
  int indexOfKey(quint64 key) const;
  void resetPackages(QList<CompanionServicePackageDraft> packages);
  // What the server holds now, as the wizard shows it.
  void markSaved();

  std::shared_ptr<CompanionRepository> repository_;
  int serviceId_;
  const Clock& clock_;
  CompanionServiceDraft draft_;
  struct Saved {
    CompanionServiceDraft draft;
    QList<CompanionServicePackageDraft> packages;
    QList<CompanionScheduleDay> schedule;
    QList<int> removedPackageIds;
  };
  std::optional<Saved> saved_;
  CompanionEditorLookups lookups_;
  QList<CompanionServicePackageDraft> packages_;
  QList<CompanionScheduleDay> schedule_;
  QList<int> removedPackageIds_;
  QSet<int> loadedPackageIds_;
  bool loading_ = false;
  bool saving_ = false;
  // Each package's identity, in the list's order.
  QList<quint64> keys_;
  quint64 nextKey_ = 1;
  std::optional<quint64> uploadingKey_;
  int packageWork_ = 0;
  std::optional<QString> message_;
};

}  // namespace brivel
