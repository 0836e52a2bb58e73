// The state a location picker listens to: address search with a debounce, look-up of the point
// under the pin, and the device's position. Superseded requests are cancelled, and answers whose
// sequence number is no longer the latest are dropped.
#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <QCoroTask>

#include <memory>
#include <optional>

#include "app/core/map/data/brivel_map_repository.h"
#include "app/core/map/domain/brivel_map_address.h"
#include "app/core/map/domain/brivel_map_point.h"

namespace brivel {

class CancelToken;
class Timer;
class TimerSource;

class BrivelMapViewModel : public QObject {
  Q_OBJECT
 public:
  static constexpr std::chrono::milliseconds kSearchDebounce{400};
  static constexpr std::chrono::milliseconds kReverseDebounce{350};

  // `repository` null: a repository of its own over the configured web-app host.
  explicit BrivelMapViewModel(std::unique_ptr<BrivelMapRepository> repository = nullptr, TimerSource* timers = nullptr,
                              QObject* parent = nullptr);
  ~BrivelMapViewModel() override;

  const QList<BrivelMapSearchResult>& results() const { return results_; }
  bool isSearching() const { return isSearching_; }
  bool isLocating() const { return isLocating_; }
  bool isReversing() const { return isReversing_; }
  const std::optional<BrivelMapAddress>& address() const { return address_; }
  // The point whose look-up gave address().
  const std::optional<BrivelMapPoint>& addressPoint() const { return addressPoint_; }
  const std::optional<QString>& message() const { return message_; }

  void searchLater(const QString& text);
  void reverseLater(const BrivelMapPoint& point);
  // The device's position, or nothing when it could not be read (then message() says why).
  QCoro::Task<std::optional<BrivelMapPoint>> locate();
  void clearResults();
  // Stops timers and requests and lets go of every listener.
  void dispose();

  BrivelMapRepository& repository() { return *repository_; }

 Q_SIGNALS:
  void changed();

 private:
  QCoro::Task<void> runSearch(QString text);
  QCoro::Task<void> runReverse(BrivelMapPoint point);
  void notify();

  std::unique_ptr<BrivelMapRepository> repository_;
  Timer* searchTimer_;
  Timer* reverseTimer_;
  QString pendingSearch_;
  BrivelMapPoint pendingReverse_;
  std::shared_ptr<CancelToken> searchToken_;
  std::shared_ptr<CancelToken> reverseToken_;
  int searchSequence_ = 0;
  int reverseSequence_ = 0;
  bool disposed_ = false;

  QList<BrivelMapSearchResult> results_;
  bool isSearching_ = false;
  bool isLocating_ = false;
  bool isReversing_ = false;
  std::optional<BrivelMapAddress> address_;
  std::optional<BrivelMapPoint> addressPoint_;
  std::optional<QString> message_;
};

}  // namespace brivel
