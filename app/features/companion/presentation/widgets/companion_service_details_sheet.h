// One service, read-only, in a bottom sheet: picture, name, description as plain text, the grid
// of its settings and its packages with their pictures and per-mode prices (loaded once, when
// the sheet opens), with the edit and delete actions its opener gives.
#pragma once

#include <QCoroTask>
#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

#include "app/features/companion/domain/companion_service_records.h"

class QVBoxLayout;

namespace brivel {

using CompanionPackagesLoader = std::function<QCoro::Task<QList<CompanionServicePackageDraft>>()>;

class CompanionServiceDetailsSheet : public QWidget {
  Q_OBJECT
 public:
  CompanionServiceDetailsSheet(CompanionServiceItem item, CompanionPackagesLoader loader, std::function<void()> onEdit,
                               std::function<void()> onDelete, QWidget* parent = nullptr);

  enum class PackagesState { loading, failed, loaded };
  PackagesState packagesState() const { return state_; }
  // The rows of the settings grid, as label and value.
  const QList<QPair<QString, QString>>& detailRows() const { return rows_; }
  QString descriptionText() const { return description_; }

  // The sheet's content for the overlay host.
  static QWidget* framed(CompanionServiceDetailsSheet* sheet);

 Q_SIGNALS:
  void packagesChanged();

 private:
  QCoro::Task<void> loadPackages(CompanionPackagesLoader loader);
  void showPackages(const std::optional<QList<CompanionServicePackageDraft>>& packages);

  CompanionServiceItem item_;
  PackagesState state_ = PackagesState::loading;
  QList<QPair<QString, QString>> rows_;
  QString description_;
  QVBoxLayout* packages_;
};

}  // namespace brivel
