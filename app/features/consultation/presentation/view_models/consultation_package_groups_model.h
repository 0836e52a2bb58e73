// An owner's consultation package groups as one page shows them: the newest load only applies; a
// change (sale switch, delete) runs one at a time, one asked meanwhile waits its turn, each is
// followed by a reload in every case, and a failed one is told as an error toast on the page.
// The clinic's and trainer's online page and the centre's services page share it.
#pragma once

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "app/features/consultation/domain/companion_consultation_data.h"

namespace brivel {

class CompanionConsultationRepository;

class ConsultationPackageGroupsModel : public QObject {
  Q_OBJECT
 public:
  // `page` is where dialogs, the sheet and toasts show; the model lives no longer than it.
  ConsultationPackageGroupsModel(std::shared_ptr<CompanionConsultationRepository> repository, QWidget* page);

  const std::shared_ptr<CompanionConsultationRepository>& repository() const { return repository_; }
  const QList<ConsultationPackageGroup>& groups() const { return groups_; }
  // The first load has ended, well or not.
  bool loaded() const { return loaded_; }
  bool busy() const { return busy_; }
  // The last load was refused with 403.
  bool forbidden() const { return forbidden_; }
  const std::optional<QString>& errorText() const { return error_; }
  int inFlight() const { return inFlight_; }

  QCoro::Task<void> load();
  QCoro::Task<void> setActive(ConsultationPackageGroup group, bool active);
  // Asks first; only a yes deletes.
  QCoro::Task<void> remove(ConsultationPackageGroup group);
  // The sheet for a new (none) or an existing group; after it the groups are read again and a
  // save is told as a toast.
  QCoro::Task<void> edit(std::optional<ConsultationPackageGroup> group);

 Q_SIGNALS:
  void changed();

 private:
  using GroupAction = std::function<QCoro::Task<void>(ConsultationPackageGroup)>;
  struct PendingChange {
    ConsultationPackageGroup group;
    GroupAction action;
  };
  QCoro::Task<void> change(ConsultationPackageGroup group, GroupAction action);
  // The group as the groups now hold it: the first that shares a package id with `asked`.
  std::optional<ConsultationPackageGroup> current(const ConsultationPackageGroup& asked) const;

  std::shared_ptr<CompanionConsultationRepository> repository_;
  QPointer<QWidget> page_;
  QList<ConsultationPackageGroup> groups_;
  bool loaded_ = false;
  bool busy_ = false;
  bool forbidden_ = false;
  std::optional<QString> error_;
  QList<PendingChange> pending_;
  int inFlight_ = 0;
  quint64 issued_ = 0;
  quint64 applied_ = 0;
};

}  // namespace brivel
