// The closed-days calendar: a Jalali month grid over the days from Tehran's today to 90 days on,
// where the seller picks days and closes or reopens them; and the card that opens it in a sheet.
#pragma once

#include <QCoroTask>
#include <QDate>
#include <QSet>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

#include "app/core/presentation/widgets/jalali_month_grid.h"

class QVBoxLayout;

namespace brivel {

class Clock;
class HttpClient;
class StoreClosedDatesRepository;

struct StoreClosedDatesSeams {
  // Null: the application's client and clock.
  HttpClient* client = nullptr;
  const Clock* clock = nullptr;
};

class StoreClosedDatesSection : public QWidget {
  Q_OBJECT
 public:
  static inline const QString kOrdersHint = QStringLiteral("برای روز دارای سفارش، اول سفارش را در بخش «سفارش‌ها» پیگیری کنید.");

  explicit StoreClosedDatesSection(StoreClosedDatesSeams seams = {}, QWidget* parent = nullptr);
  ~StoreClosedDatesSection() override;

  QCoro::Task<void> load();
  QCoro::Task<void> apply(bool closed);
  void toggle(const QString& key);
  void clearSelection();
  // False (and nothing moves) when the month lies wholly outside the window.
  bool shiftMonth(int delta);

  QDate today() const { return today_; }
  QDate last() const { return last_; }
  JalaliMonth month() const { return month_; }
  bool inRange(QDate date) const { return date >= today_ && date <= last_; }
  const QSet<QString>& closed() const { return closed_; }
  const QSet<QString>& selection() const { return selection_; }
  bool loading() const { return loading_; }
  bool applying() const { return applying_; }
  const std::optional<QString>& loadError() const { return loadError_; }
  const std::optional<QString>& message() const { return message_; }
  bool messageIsError() const { return messageIsError_; }

 Q_SIGNALS:
  void changed();

 private:
  void render();
  QWidget* buildGrid();

  StoreClosedDatesSeams seams_;
  std::shared_ptr<StoreClosedDatesRepository> repository_;
  QDate today_;
  QDate last_;
  JalaliMonth month_;
  QSet<QString> closed_;
  QSet<QString> selection_;
  bool loading_ = true;
  bool applying_ = false;
  std::optional<QString> loadError_;
  std::optional<QString> message_;
  bool messageIsError_ = false;
  quint64 generation_ = 0;
  QVBoxLayout* column_;
};

// "تقویم تعطیلی" with its button; each press opens a fresh section in a sheet.
class StoreClosedDatesButton : public QWidget {
  Q_OBJECT
 public:
  explicit StoreClosedDatesButton(StoreClosedDatesSeams seams = {}, QWidget* parent = nullptr);
  QCoro::Task<void> open();

 private:
  StoreClosedDatesSeams seams_;
};

}  // namespace brivel
