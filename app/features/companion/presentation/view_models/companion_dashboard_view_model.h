// The centre dashboard's state: the last loaded dashboard, whether a load runs, the last load's
// failure and the chosen status chip. One load at a time; a failed reload keeps the old data.
#pragma once

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

#include "app/features/companion/domain/companion_panel_data.h"

namespace brivel {

class CompanionRepository;

class CompanionDashboardViewModel : public QObject {
  Q_OBJECT
 public:
  explicit CompanionDashboardViewModel(std::shared_ptr<CompanionRepository> repository, QObject* parent = nullptr);
  ~CompanionDashboardViewModel() override;

  // "همه" and the titles of the five reserve states, in chip order.
  static const QStringList& statusLabels();
  static constexpr int kShownReserves = 8;

  CompanionRepository& repository() const { return *repository_; }
  const std::optional<CompanionDashboardData>& data() const { return data_; }
  bool loading() const { return loading_; }
  const std::optional<QString>& error() const { return error_; }
  int statusFilter() const { return statusFilter_; }
  // Moves on with every successful load, so a view rebuilds only for new data.
  quint64 dataVersion() const { return dataVersion_; }

  // Ignored while a load runs; never fails.
  QCoro::Task<void> load();
  // The reserves that pass the chosen chip (a comparison of status labels).
  QList<CompanionPanelItem> filteredReserves() const;
  void setStatusFilter(int index);

 Q_SIGNALS:
  void changed();

 private:
  std::shared_ptr<CompanionRepository> repository_;
  std::optional<CompanionDashboardData> data_;
  bool loading_ = false;
  std::optional<QString> error_;
  int statusFilter_ = 0;
  quint64 dataVersion_ = 0;
};

}  // namespace brivel
