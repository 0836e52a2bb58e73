// The staff desk's pages: the dashboard ("/staff"), the entrusted reserves ("/staff/reserves"),
// the online consultations ("/staff/online") and "بیشتر" ("/staff/more"). They read the staff
// session and rebuild when it changes; reserves open in their role's sheet.
#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

#include "app/features/staff/domain/staff_board.h"
#include "app/features/staff/presentation/staff_pieces.h"

class QVBoxLayout;

namespace brivel {

class AppPage;
class AppSearchField;
class RoleReserveRuns;
class StaffSession;

struct StaffPageDeps {
  StaffCardDeps card;
  RoleReserveSheetDeps sheet;
};

// The common frame of the three gated pages: an AppPage of holder blocks filled again on every
// session change, the warning of a role whose reserves could not be read above them.
class StaffBoardPage : public QWidget {
  Q_OBJECT
 public:
  StaffBoardPage(StaffSession& session, StaffPageDeps deps, QWidget* parent = nullptr);

  AppPage* page() const { return page_; }
  StaffSession& session() const { return *session_; }
  // Opens a reserve as a card's tap does.
  void open(const StaffReserve& reserve);

 protected:
  // Fills the blocks from the session at `now`.
  virtual void fill(const QDateTime& now) = 0;
  // Rebuilds after the current event (a chip's own signal must end first).
  void rerender();
  void render();
  QWidget* block(const QString& name);
  static void clear(QWidget* block);
  QWidget* card(const StaffReserve& reserve);
  QWidget* grid(const QList<StaffReserve>& reserves, const QString& name);
  bool showKind() const;
  void go(const QString& route);

  QPointer<StaffSession> session_;
  StaffPageDeps deps_;
  AppPage* page_;
  RoleReserveRuns* runs_;
  QWidget* warning_;

 private:
  bool pending_ = false;
};

class StaffDashboardPage : public StaffBoardPage {
  Q_OBJECT
 public:
  StaffDashboardPage(StaffSession& session, StaffPageDeps deps = {}, QWidget* parent = nullptr);

  const StaffDashboardSets& sets() const { return sets_; }
  void select(std::optional<StaffKind> kind);

 protected:
  void fill(const QDateTime& now) override;

 private:
  std::optional<StaffKind> kind_;
  StaffDashboardSets sets_;
  QWidget* chips_;
  QWidget* summary_;
  QWidget* tiles_;
  QWidget* online_;
  QWidget* today_;
  QWidget* latest_;
};

class StaffReservesPage : public StaffBoardPage {
  Q_OBJECT
 public:
  StaffReservesPage(StaffSession& session, std::optional<StaffKind> type, StaffPageDeps deps = {}, QWidget* parent = nullptr);

  const QList<StaffReserve>& shown() const { return shown_; }
  void select(std::optional<StaffKind> kind);
  void setFilter(StaffFilter filter);
  void setToday(bool today);
  void setQuery(const QString& query);
  AppSearchField* search() const { return search_; }

 protected:
  void fill(const QDateTime& now) override;

 private:
  std::optional<StaffKind> kind_;
  StaffFilter filter_ = StaffFilter::all;
  bool today_ = false;
  QString query_;
  QList<StaffReserve> shown_;
  AppSearchField* search_;
  QWidget* chips_;
  QWidget* views_;
  QWidget* filters_;
  QWidget* list_;
};

class StaffOnlinePage : public StaffBoardPage {
  Q_OBJECT
 public:
  StaffOnlinePage(StaffSession& session, StaffPageDeps deps = {}, QWidget* parent = nullptr);

  const StaffOnlineGroups& groups() const { return groups_; }

 protected:
  void fill(const QDateTime& now) override;

 private:
  StaffOnlineGroups groups_;
  QWidget* body_;
};

// Not gated: usable while the desk loads or has failed.
class StaffMorePage : public QWidget {
  Q_OBJECT
 public:
  explicit StaffMorePage(StaffSession& session, QWidget* parent = nullptr);

 private:
  void render();
  QPointer<StaffSession> session_;
  QVBoxLayout* layout_;
  QWidget* shown_ = nullptr;
};

// The gate around a page's content.
QWidget* gatedStaffPage(StaffSession& session, std::function<QWidget*(StaffSession&)> make);

}  // namespace brivel
