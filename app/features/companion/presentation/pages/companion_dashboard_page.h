// "/companion": the centre's home page. Who the centre is, its income with the 30-day reserve
// trend, four counters and the latest paid reserves by status, or the online sessions (read once
// each time that tab is shown); every
// element leads to the page that handles it. The online switch and the queue banner stand under
// the identity; pieces of other panels (today's plan, the session list) take their places once
// they exist; until then those places stay empty.
#pragma once

#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QVBoxLayout;

namespace brivel {

class AppPage;
class AppPageStates;
class Clock;
class CompanionConsultationRepository;
class CompanionDashboardViewModel;
class CompanionRepository;
class ConsultationOnlineSwitch;
class ConsultationQueueBanner;
class TimerSource;
struct CompanionPanelItem;
struct ReservationCardArgs;

// The dashboard's numbers: Persian digits with "٬" between groups; money rounded first.
QString companionDashboardNumber(double value);
QString companionDashboardMoney(double value);
// The reservation card of one dashboard reserve (without its tap).
ReservationCardArgs companionReserveRowArgs(const CompanionPanelItem& item);
// A reserve's date chip: the Jalali date, with the time unless it is local midnight.
QString companionDashboardDateTime(const std::optional<QDateTime>& date);

// What the online switch and the queue banner run on. `repository` empty: each builds one of the
// signed-in centre on DioClient's client (called once for each); clock and timers null: the system's.
struct CompanionDashboardConsultation {
  std::function<std::shared_ptr<CompanionConsultationRepository>()> repository;
  const Clock* clock = nullptr;
  TimerSource* timers = nullptr;
};

class CompanionDashboardPage : public QWidget {
  Q_OBJECT
 public:
  using Navigate = std::function<void(const QString& location)>;

  // `navigate` empty: the application's router.
  explicit CompanionDashboardPage(std::shared_ptr<CompanionRepository> repository = {}, Navigate navigate = {}, QWidget* parent = nullptr);
  CompanionDashboardPage(std::shared_ptr<CompanionRepository> repository, Navigate navigate, CompanionDashboardConsultation consultation,
                         QWidget* parent = nullptr);
  ~CompanionDashboardPage() override;

  CompanionDashboardViewModel& viewModel() const { return *viewModel_; }
  // Null until the content is first shown.
  ConsultationOnlineSwitch* onlineSwitch() const { return onlineSwitch_; }
  ConsultationQueueBanner* queueBanner() const { return queueBanner_; }
  int tab() const { return tab_; }
  void setTab(int tab);

 private:
  void render();
  QWidget* buildContent();
  QWidget* identityBlock();
  QWidget* consultationBlock();
  std::shared_ptr<CompanionConsultationRepository> consultationRepository() const;
  QWidget* incomeBlock();
  QWidget* statsBlock();
  void fillReserves();

  CompanionDashboardViewModel* viewModel_;
  Navigate navigate_;
  CompanionDashboardConsultation consultation_;
  AppPageStates* states_;
  QPointer<AppPage> content_;
  QWidget* reserveList_ = nullptr;
  QVBoxLayout* reserveColumn_ = nullptr;
  // The switch and the banner, built once: a reload of the content keeps their state and timers.
  QPointer<QWidget> consultationBlock_;
  ConsultationOnlineSwitch* onlineSwitch_ = nullptr;
  ConsultationQueueBanner* queueBanner_ = nullptr;
  QPointer<QWidget> sessions_;
  int tab_ = 0;
  // The load the content was built from, so a notice without new data keeps it.
  quint64 shownVersion_ = 0;
  double shownIncome_ = 0;
};

}  // namespace brivel
