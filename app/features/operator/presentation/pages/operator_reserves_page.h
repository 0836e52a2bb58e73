// "/operator/reserves": the centre's paid service reserves of every state, with status, delivery
// mode and time filters, a search and one card per reserve; or today's plan hour by hour (kind
// "today"). A card or a plan item opens the reserve's file; the card's menu files the result
// report and opens the pet's medical file. The page's own view model loads at once; the plan
// polls by itself.
#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include <qcorotask.h>

#include "app/features/operator/domain/operator_records.h"

class QStackedLayout;

namespace brivel {

class AppCardGrid;
class AppChoiceChip;
class AppFilterBox;
class AppPage;
class AppSearchField;
class AppText;
class Clock;
class DayScheduleView;
class HttpClient;
class OperatorDashboardViewModel;
class OperatorRepository;
class TimerSource;

struct OperatorReservesPageDeps {
  std::shared_ptr<OperatorRepository> repository;
  HttpClient* client = nullptr;  // DioClient's when null
  const Clock* clock = nullptr;  // the system's when null
  TimerSource* timers = nullptr;  // Qt's when null
  std::function<void(const QString& location)> navigate;  // the router's go when empty
  // The route to a customer's place; openNavigation when empty.
  std::function<void(QWidget* context, double lat, double lng)> openNavigation;
};

class OperatorReservesPage : public QWidget {
  Q_OBJECT
 public:
  static inline const QString kTourId = QStringLiteral("operator.reserves");
  static inline const QString kNoDetail = QStringLiteral("دریافت جزئیات رزرو ناموفق بود.");

  // The status filter boxes' values and the mode and time chips' values, in order.
  static const QList<int>& statusValues();
  static const QList<int>& modeValues();
  static const QList<int>& timeValues();
  // Over all of `items`, whatever the other filters and the search.
  static int countByStatus(const QList<OperatorReserveItem>& items, int value);
  static int countByMode(const QList<OperatorReserveItem>& items, int value);

  explicit OperatorReservesPage(std::optional<QString> kind, OperatorReservesPageDeps deps = {}, QWidget* parent = nullptr);
  ~OperatorReservesPage() override;

  OperatorDashboardViewModel* viewModel() const { return viewModel_; }
  bool isToday() const { return today_; }
  std::optional<int> todayCount() const { return todayCount_; }
  DayScheduleView* daySchedule() const { return dayView_; }
  // The cards' reserves in the order shown.
  const QList<OperatorReserveItem>& visible() const { return visible_; }
  void setToday(bool today);

  // The card's and the plan's actions.
  QCoro::Task<void> openDetail(OperatorReserveItem item);
  QCoro::Task<void> openReport(OperatorReserveItem item);
  QCoro::Task<void> openRecords(OperatorReserveItem item);
  QCoro::Task<void> openById(QWidget* context, qint64 id);

 private:
  void buildList();
  void buildToday();
  void render();
  void refreshContent();
  QWidget* toggle();
  QWidget* cardFor(int index);
  QCoro::Task<void> loadTodayCount();
  void showTodayCount(int count);

  OperatorReservesPageDeps deps_;
  OperatorDashboardViewModel* viewModel_;
  bool today_;
  std::optional<int> todayCount_;
  QList<OperatorReserveItem> visible_;

  QStackedLayout* stack_ = nullptr;
  QWidget* spinner_ = nullptr;
  AppPage* listPage_ = nullptr;
  AppPage* todayPage_ = nullptr;
  DayScheduleView* dayView_ = nullptr;
  QWidget* listToggle_ = nullptr;
  QWidget* todayToggle_ = nullptr;
  AppSearchField* search_ = nullptr;
  QList<AppFilterBox*> statusBoxes_;
  QList<AppChoiceChip*> modeChips_;
  QList<AppChoiceChip*> timeChips_;
  QWidget* errorBanner_ = nullptr;
  AppText* errorText_ = nullptr;
  QWidget* contentBlock_ = nullptr;
  AppCardGrid* grid_ = nullptr;
};

}  // namespace brivel
