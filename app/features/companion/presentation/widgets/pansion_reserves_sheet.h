// The reserves of one boarding centre in a bottom sheet: five tabs with counts, a search, and on
// each reserve the page's decision bar, cancellation with a reason, end of stay and details.
#pragma once

#include <QCoroTask>
#include <QList>
#include <QSet>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "app/features/companion/domain/companion_pansion_data.h"

class QScrollArea;
class QVBoxLayout;

namespace brivel {

class AppSearchField;
class AppText;
class CompanionPansionRepository;
class PansionReserveActions;

class PansionReservesSheet : public QWidget {
  Q_OBJECT
 public:
  using Complete = std::function<QCoro::Task<bool>(QWidget* context, PansionReserveItem item)>;

  PansionReservesSheet(PansionItem centre, std::shared_ptr<CompanionPansionRepository> repository = {}, Complete complete = {},
                       QWidget* parent = nullptr);

  QCoro::Task<void> load();
  bool isLoading() const { return loading_; }
  const std::optional<QString>& error() const { return error_; }
  const QList<PansionReserveItem>& items() const { return items_; }
  PansionReserveTab tab() const { return tab_; }
  void setTab(PansionReserveTab tab);
  bool isBusy(qint64 id) const { return busy_.contains(id); }
  AppSearchField* searchField() const { return search_; }

  // "اعلام پایان اقامت" sends the completion's status id (through the completion flow).
  QCoro::Task<void> changeStatus(PansionReserveItem item, int statusId);
  QCoro::Task<void> cancel(PansionReserveItem item);
  PansionReserveActions* actions() const { return actions_; }

 private:
  void render();
  QWidget* card(const PansionReserveItem& item);

  PansionItem centre_;
  std::shared_ptr<CompanionPansionRepository> repository_;
  Complete complete_;
  AppSearchField* search_;
  AppText* count_;
  QWidget* tabs_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  QVBoxLayout* column_;
  bool loading_ = false;
  std::optional<QString> error_;
  QList<PansionReserveItem> items_;
  PansionReserveTab tab_ = PansionReserveTab::all;
  QSet<qint64> busy_;
  PansionReserveActions* actions_ = nullptr;
  quint64 generation_ = 0;
};

// Opens the sheet for `centre`; ends when it closes.
QCoro::Task<void> showPansionReservesSheet(QWidget* context, PansionItem centre);

}  // namespace brivel
