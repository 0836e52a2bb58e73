// The home dashboard's state: the last data that arrived, whether a load runs, and the message of
// the last failed one. One load at a time: a refresh asked for meanwhile is dropped.
#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

#include "app/features/dashboard/data/seller_dashboard_repository.h"

namespace brivel {

class SellerDashboardViewModel : public QObject {
  Q_OBJECT
 public:
  static inline const QString kFailed = QStringLiteral("دریافت اطلاعات داشبورد ناموفق بود.");

  explicit SellerDashboardViewModel(std::shared_ptr<SellerDashboardRepository> repository, QObject* parent = nullptr);

  // Never fails; the old data stays when it does.
  QCoro::Task<void> load();

  const std::optional<SellerDashboardData>& data() const { return data_; }
  bool loading() const { return loading_; }
  const std::optional<QString>& error() const { return error_; }

 Q_SIGNALS:
  void changed();

 private:
  std::shared_ptr<SellerDashboardRepository> repository_;
  std::optional<SellerDashboardData> data_;
  bool loading_ = false;
  std::optional<QString> error_;
};

}  // namespace brivel
