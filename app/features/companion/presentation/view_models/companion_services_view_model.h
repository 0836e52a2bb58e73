// The services page's state: the last services load, the ids with a toggle or a deletion in
// flight, and the banner's error. A search submitted while a load runs is run, newest only, when
// that load ends.
#pragma once

#include <QCoroTask>
#include <QObject>
#include <QSet>
#include <QString>

#include <exception>
#include <memory>
#include <optional>

#include "app/features/companion/domain/companion_service_records.h"

namespace brivel {

class CompanionRepository;

class CompanionServicesViewModel : public QObject {
  Q_OBJECT
 public:
  explicit CompanionServicesViewModel(std::shared_ptr<CompanionRepository> repository, QObject* parent = nullptr);
  ~CompanionServicesViewModel() override;

  const std::optional<CompanionServicesResult>& result() const { return result_; }
  bool isLoading() const { return loading_; }
  const QSet<int>& busy() const { return busy_; }
  const std::optional<QString>& error() const { return error_; }
  const std::shared_ptr<CompanionRepository>& repository() const { return repository_; }

  // Never throws; a failure keeps the previous result.
  QCoro::Task<void> load(QString query = {});
  // True when the server took the change; false for a busy service or a failure.
  QCoro::Task<bool> setActive(CompanionServiceItem item, bool active);
  QCoro::Task<bool> remove(CompanionServiceItem item);
  QCoro::Task<QList<CompanionServicePackageDraft>> loadPackages(int serviceId);

  // The banner's text after a failed toggle.
  static QString toggleMessage(std::exception_ptr error);

 Q_SIGNALS:
  void changed();

 private:
  void replace(const CompanionServiceItem& item);

  std::shared_ptr<CompanionRepository> repository_;
  std::optional<CompanionServicesResult> result_;
  bool loading_ = false;
  std::optional<QString> queuedQuery_;
  QSet<int> busy_;
  std::optional<QString> error_;
};

}  // namespace brivel
