// "/<root>/reserves" of the clinic, trainer and groomer: the online consultations waiting for an
// answer at the top (clinic, trainer), the running consultation sessions, and the reserves either
// through the role's filter chips or as today's programme with its summary. It reloads after a
// burst of reserve news in the inbox, and "open" opens that reserve once, after the first load
// that holds it.
//
// One load sequence per page: only the newest load applies its list and the pending count, so a
// slow answer that began before an approval never brings the reserve back as waiting.
#pragma once

#include <QCoroTask>
#include <QDate>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "app/features/role_panel/domain/role_reserve_list.h"
#include "app/features/role_panel/domain/role_profile.h"

class QStackedLayout;
class QVBoxLayout;

namespace brivel {

class AppCardGrid;
class AppPage;
class AppSegmented;
class Clock;
class HttpClient;
class InboxRefresh;
class NotificationInboxViewModel;
class RolePanelSession;
class RoleReserveRuns;
class TimerSource;

// The day's summary card over today's reserves.
class RoleTodaySummary : public QWidget {
  Q_OBJECT
 public:
  RoleTodaySummary(const QList<RoleReserve>& today, const QDateTime& now, QWidget* parent = nullptr);
  const RoleTodaySummaryData& data() const { return data_; }

 private:
  RoleTodaySummaryData data_;
};

// The page's state and its one load sequence.
class RoleReservesModel : public QObject {
  Q_OBJECT
 public:
  RoleReservesModel(RolePanelSession& session, qint64 ownerId, const Clock& clock, QObject* parent = nullptr);

  const std::optional<QList<RoleReserve>>& reserves() const { return reserves_; }
  const std::optional<QString>& error() const { return error_; }
  // None until the first load.
  std::optional<RoleReserveFilter> filter() const { return filter_; }
  void setFilter(RoleReserveFilter filter);
  bool today() const { return today_; }
  void setToday(bool today);
  // Loads begun (for tests of the sequence).
  int loadsBegun() const { return sequence_; }

  QCoro::Task<void> load();

 Q_SIGNALS:
  void changed();
  void loaded();

 private:
  QPointer<RolePanelSession> session_;
  qint64 ownerId_;
  const Clock& clock_;
  std::optional<QList<RoleReserve>> reserves_;
  std::optional<QString> error_;
  std::optional<RoleReserveFilter> filter_;
  bool today_ = false;
  int sequence_ = 0;
};

struct RoleReservesPageDeps {
  HttpClient* http = nullptr;                   // the consultation list's; DioClient's when null
  const Clock* clock = nullptr;                 // the system's when null
  TimerSource* timers = nullptr;                // Qt's when null
  NotificationInboxViewModel* inbox = nullptr;  // the process's when null
  // Opens a reserve's sheet and says whether it changed the reserve; none: a tap opens nothing.
  std::function<QCoro::Task<bool>(QWidget* context, RoleReserve reserve)> openReserve;
  std::function<void(const QString&)> push;  // the cards' chat and call pages; the router's when empty
  bool consultations = true;                 // the running sessions' list (off in snapshots)
};

class RoleReservesPage : public QWidget {
  Q_OBJECT
 public:
  RoleReservesPage(RolePanelSession& session, RoleProfile profile, std::optional<qint64> openId, RoleReservesPageDeps deps = {},
                   QWidget* parent = nullptr);
  ~RoleReservesPage() override;

  RoleReservesModel& model() const { return *model_; }
  RoleReserveRuns& runs() const { return *runs_; }
  const RoleReserveLists& lists() const { return lists_; }
  bool opened() const { return opened_; }
  const std::optional<qint64>& openId() const { return openId_; }
  // The reserves opened so far (by tap or by "open"), in order.
  const QList<qint64>& openedIds() const { return openedIds_; }
  QWidget* content() const { return content_; }
  AppPage* page() const { return page_; }

  void reload();

 private:
  void render();
  void renderContent();
  QWidget* cardFor(const RoleReserve& reserve);
  void openRequested();
  QCoro::Task<void> open(RoleReserve reserve);

  QPointer<RolePanelSession> session_;
  RoleProfile profile_;
  std::optional<qint64> openId_;
  RoleReservesPageDeps deps_;
  const Clock& clock_;
  RoleReservesModel* model_;
  RoleReserveRuns* runs_;
  bool opened_ = false;
  QList<qint64> openedIds_;
  RoleReserveLists lists_;
  std::unique_ptr<InboxRefresh> inboxRefresh_;

  QStackedLayout* stack_ = nullptr;
  QWidget* spinner_ = nullptr;
  QWidget* failed_ = nullptr;
  AppPage* page_ = nullptr;
  QWidget* urgent_ = nullptr;
  QWidget* segmentedHolder_ = nullptr;
  AppSegmented* segmented_ = nullptr;
  QWidget* filters_ = nullptr;
  QWidget* content_ = nullptr;
  AppCardGrid* grid_ = nullptr;
};

}  // namespace brivel
