// "/<root>" of the clinic, trainer and groomer: the add-service and online-consultation
// shortcuts, the approval hint, the setup checklist, the live consultation queue, the reserves
// waiting for an answer, the income card with the 30-day chart, the money and stat tiles and the
// latest reserves. Every figure comes from one load of the profile, the paid reserves, the
// services and the hours (the last two count as none when they fail).
//
// One load sequence per page: only the newest load applies its data and the pending count, so an
// older answer never brings back a reserve approved since. A failed reload keeps the data shown.
#pragma once

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include "app/core/widgets/app_icon.h"
#include "app/features/role_panel/domain/role_dashboard.h"
#include "app/features/role_panel/domain/role_records.h"

namespace brivel {

class AnimatedCounter;
class AppButton;
class AppLineChart;
class AppPage;
class Clock;
class HttpClient;
class Preferences;
class RolePanelSession;
class RolePageBody;
class RoleReserveRuns;
class TimerSource;

// A tappable card with an icon, a title, a line and a chevron.
class RoleShortcutCard : public QWidget {
  Q_OBJECT
 public:
  RoleShortcutCard(AppIcon icon, QString title, QString line, QWidget* parent = nullptr);
  QString title() const { return title_; }
 Q_SIGNALS:
  void tapped();

 private:
  QString title_;
};

RoleShortcutCard* roleAddServiceBox();
RoleShortcutCard* roleOnlineCard();

// A step's 24-point circle: filled with a tick when done, an outline otherwise.
class RoleStepMark : public QWidget {
  Q_OBJECT
 public:
  explicit RoleStepMark(bool done, QWidget* parent = nullptr);
  bool done() const { return done_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool done_;
};

// The checklist's card; empty (no room) once every step is done and the profile is active.
class RoleSetupCard : public QWidget {
  Q_OBJECT
 public:
  RoleSetupCard(const RoleDashboardData& data, bool confirmed, QWidget* parent = nullptr);
  const RoleSetupChecklist& checklist() const { return checklist_; }
  QString badgeText() const { return badge_; }
  // The button, when a next step has an action.
  AppButton* button() const { return button_; }
 Q_SIGNALS:
  void actionRequested(RoleSetupAction action);

 private:
  RoleSetupChecklist checklist_;
  QString badge_;
  AppButton* button_ = nullptr;
};

// The income from done reserves (counting up to it) and the reserves of the last 30 days.
class RoleIncomeCard : public QWidget {
  Q_OBJECT
 public:
  RoleIncomeCard(const RoleDashboardFigures& figures, QWidget* parent = nullptr);
  AnimatedCounter* counter() const { return counter_; }
  AppLineChart* chart() const { return chart_; }
 Q_SIGNALS:
  void tapped();

 private:
  AnimatedCounter* counter_;
  AppLineChart* chart_;
};

// "قابل تسویه", "تسویه‌شده" and "در راه", side by side.
class RoleFinanceRow : public QWidget {
  Q_OBJECT
 public:
  explicit RoleFinanceRow(const RoleDashboardFigures& figures, QWidget* parent = nullptr);
};

// The four stat tiles, each going to its page.
struct RoleStatTile {
  QString label;
  QString value;
  QString route;
};
QList<RoleStatTile> roleStatTiles(const RolePanelDescriptor& descriptor, const RoleDashboardData& data, const RoleDashboardFigures& figures,
                                  int urgentCount);

class RoleStatGrid : public QWidget {
  Q_OBJECT
 public:
  RoleStatGrid(QList<RoleStatTile> tiles, std::function<void(const QString&)> go, QWidget* parent = nullptr);
};

struct RoleDashboardDeps {
  HttpClient* http = nullptr;         // the consultation queue's; DioClient's when null
  const Clock* clock = nullptr;       // the system's when null
  TimerSource* timers = nullptr;      // Qt's when null
  Preferences* preferences = nullptr;  // the wizard's confirmation; the application's when null
  // Opens a reserve's sheet and says whether it changed anything; none: a tap opens nothing.
  std::function<QCoro::Task<bool>(QWidget* context, RoleReserve reserve)> openReserve;
  std::function<void(const QString&)> go;              // replaces the location; the router's when empty
  std::function<QCoro::Task<bool>(QString)> pushForSaved;  // a wizard's answer; the router's push when empty
  bool consultations = true;  // the live queue (off in snapshots)
};

class RoleDashboardPage : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kUrgentShown = 3;
  static constexpr int kLatestShown = 5;

  RoleDashboardPage(RolePanelSession& session, RoleProfile profile, RoleDashboardDeps deps = {}, QWidget* parent = nullptr);
  ~RoleDashboardPage() override;

  QCoro::Task<void> load();

  const std::optional<RoleDashboardData>& data() const { return data_; }
  const RoleDashboardFigures& figures() const { return figures_; }
  const std::optional<QString>& error() const { return error_; }
  bool confirmed() const { return confirmed_; }
  int loadsBegun() const { return sequence_; }
  AppPage* page() const { return page_; }
  RoleReserveRuns& runs() const { return *runs_; }

  QCoro::Task<void> editProfile();
  QCoro::Task<void> addService();
  QCoro::Task<void> open(RoleReserve reserve);

 private:
  void render();
  void run(RoleSetupAction action);
  void go(const QString& route);
  // Opens `route` on top and says whether it saved.
  QCoro::Task<bool> pushForSaved(QString route);
  QWidget* cardFor(const RoleReserve& reserve);

  QPointer<RolePanelSession> session_;
  RoleProfile profile_;
  RoleDashboardDeps deps_;
  const Clock& clock_;
  RoleReserveRuns* runs_;
  std::optional<RoleDashboardData> data_;
  RoleDashboardFigures figures_;
  std::optional<QString> error_;
  bool confirmed_ = false;
  int sequence_ = 0;

  RolePageBody* body_ = nullptr;
  AppPage* page_ = nullptr;
  QWidget* hint_ = nullptr;
  QWidget* setup_ = nullptr;
  QWidget* urgent_ = nullptr;
  QWidget* money_ = nullptr;
  QWidget* latest_ = nullptr;
};

}  // namespace brivel
