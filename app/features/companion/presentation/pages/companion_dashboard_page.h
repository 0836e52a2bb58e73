// "/companion": the centre's home page. Who the centre is, its income with the 30-day reserve
// trend, four counters and the latest paid reserves by status, or the latest online consultation
// sessions; every element leads to the page that handles it. Pieces of other panels (the online
// switch and queue banner, today's plan) take their places once they exist; until then those
// places stay empty.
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
class CompanionDashboardViewModel;
class CompanionRepository;
class HttpClient;
struct CompanionPanelItem;
struct ReservationCardArgs;

// The dashboard's numbers: Persian digits with "٬" between groups; money rounded first.
QString companionDashboardNumber(double value);
QString companionDashboardMoney(double value);
// The reservation card of one dashboard reserve (without its tap).
ReservationCardArgs companionReserveRowArgs(const CompanionPanelItem& item);
// A reserve's date chip: the Jalali date, with the time unless it is local midnight.
QString companionDashboardDateTime(const std::optional<QDateTime>& date);

class CompanionDashboardPage : public QWidget {
  Q_OBJECT
 public:
  using Navigate = std::function<void(const QString& location)>;

  // `navigate` empty: the application's router.
  explicit CompanionDashboardPage(std::shared_ptr<CompanionRepository> repository = {}, Navigate navigate = {}, QWidget* parent = nullptr);
  ~CompanionDashboardPage() override;

  CompanionDashboardViewModel& viewModel() const { return *viewModel_; }
  int tab() const { return tab_; }
  void setTab(int tab);

 private:
  void render();
  QWidget* buildContent();
  QWidget* identityBlock();
  QWidget* incomeBlock();
  QWidget* statsBlock();
  void fillReserves();

  HttpClient& http_;
  CompanionDashboardViewModel* viewModel_;
  Navigate navigate_;
  AppPageStates* states_;
  QPointer<AppPage> content_;
  QWidget* reserveList_ = nullptr;
  QVBoxLayout* reserveColumn_ = nullptr;
  int tab_ = 0;
  // The load the content was built from, so a notice without new data keeps it.
  quint64 shownVersion_ = 0;
};

}  // namespace brivel
