// "/operator": the operator's desk at a glance: the centre, the consultation queue, today's plan,
// today's count with the 30-day trend, the three status counts, the most urgent open reserve and
// the latest six reserves, each explained by the guided tour. Its own view model loads at once;
// a failed first load shows an error view with a retry, a failed reload keeps the page.
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

#include <qcorotask.h>

#include "app/features/operator/domain/operator_records.h"

namespace brivel {

class AppPage;
class AppPageStates;
class Clock;
class CompanionConsultationRepository;
class HttpClient;
class OperatorDashboardViewModel;
class OperatorRepository;
class TimerSource;

// What the page is built on; every unset member is the process's own.
struct OperatorDashboardDeps {
  std::shared_ptr<OperatorRepository> repository;
  HttpClient* client = nullptr;
  const Clock* clock = nullptr;
  TimerSource* timers = nullptr;
  std::function<std::shared_ptr<CompanionConsultationRepository>()> consultations;
  std::function<void(const QString& location)> navigate;
};

class OperatorDashboardPage : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kShownReserves = 6;

  explicit OperatorDashboardPage(OperatorDashboardDeps deps = {}, QWidget* parent = nullptr);
  ~OperatorDashboardPage() override;

  OperatorDashboardViewModel* viewModel() const { return viewModel_; }
  // The reserve's file over the page (the cards' and the urgent banner's tap).
  QCoro::Task<void> openDetail(OperatorReserveItem item);

 private:
  void render();
  QWidget* buildContent();
  QWidget* identityBlock();
  QWidget* todayCountBlock();
  QWidget* statusBlock();
  QWidget* urgentBlock();
  QWidget* reservesBlock();
  QWidget* errorView();

  OperatorDashboardDeps deps_;
  OperatorDashboardViewModel* viewModel_;
  AppPageStates* states_;
  QPointer<QWidget> content_;
  int shownVersion_ = -1;
};

}  // namespace brivel
