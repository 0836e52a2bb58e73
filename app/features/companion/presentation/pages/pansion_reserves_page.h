// "/pansion/reserves": the reserves of all the account's boarding centres. The centre searches
// and filters them, opens one's details, approves or rejects one that waits for it, cancels a paid
// one with a reason and records the end of a stay. Loads when it starts and whenever the program
// comes back to the foreground; only the newest of overlapping loads applies.
#pragma once

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "app/features/companion/domain/companion_pansion_data.h"

namespace brivel {

class AppPage;
class AppPageStates;
class AppSearchField;
class Clock;
class CompanionPansionRepository;
class PansionReserveActions;
struct AppMenuAction;
struct ReservationCardArgs;

// The card of one reserve on the page, without its actions.
ReservationCardArgs pansionReserveCardArgs(const PansionReserveItem& item);

class PansionReservesPage : public QWidget {
  Q_OBJECT
 public:
  // The completion of a reserve: completePansionReserve unless a test gives its own.
  using Complete = std::function<QCoro::Task<bool>(QWidget* context, PansionReserveItem item)>;

  explicit PansionReservesPage(std::shared_ptr<CompanionPansionRepository> repository = {}, Complete complete = {}, const Clock* clock = nullptr,
                               QWidget* parent = nullptr);
  ~PansionReservesPage() override;

  QCoro::Task<void> load();
  const std::optional<QList<PansionReserveItem>>& items() const { return items_; }
  const std::optional<QString>& error() const { return error_; }
  PansionReserveFilter filter() const { return filter_; }
  void setFilter(PansionReserveFilter filter);
  QList<PansionReserveItem> shownItems() const;
  AppSearchField* searchField() const { return search_; }

  QCoro::Task<void> complete(PansionReserveItem item);
  QCoro::Task<void> cancel(PansionReserveItem item);
  PansionReserveActions* actions() const { return actions_; }

 private:
  QList<AppMenuAction> menuActions(const PansionReserveItem& item);
  void render();
  void fillChips();
  void fillCards();
  QWidget* card(const PansionReserveItem& item, bool first);

  std::shared_ptr<CompanionPansionRepository> repository_;
  Complete complete_;
  const Clock* clock_;
  AppPageStates* states_;
  PansionReserveActions* actions_ = nullptr;
  QPointer<AppPage> content_;
  AppSearchField* search_ = nullptr;
  QWidget* chips_ = nullptr;
  QWidget* cards_ = nullptr;
  std::optional<QList<PansionReserveItem>> items_;
  std::optional<QString> error_;
  PansionReserveFilter filter_ = PansionReserveFilter::all;
  quint64 generation_ = 0;
};

}  // namespace brivel
