// "/orders/tracking/:id": one courier share followed live — its status, steps, the expected
// arrival at the store, the courier with his distance and a map, and the hand-over reminder.
// It polls through ShipmentTrackingController and shows a refusal as the end of the page.
#pragma once

#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include "app/features/orders/data/models/shipment_tracking.h"

namespace brivel {

class AppLifecycle;
class AppPage;
class Clock;
class HttpClient;
class ProductOrderRepository;
class ShipmentTrackingController;
class ShipmentTrackingMap;
class TimerSource;
class UrlOpener;

struct ShipmentTrackingSeams {
  // The application's client when null.
  HttpClient* client = nullptr;
  TimerSource* timers = nullptr;
  AppLifecycle* lifecycle = nullptr;
  // Now for the notice's minutes and the urgency; the machine's clock when null.
  const Clock* clock = nullptr;
  UrlOpener* opener = nullptr;
  // The router around the page by default.
  std::function<bool()> canPop;
  std::function<void()> pop;
  std::function<void(const QString&)> go;
  // Off in tests that have no use for the web view.
  bool map = true;
};

class ShipmentTrackingPage : public QWidget {
  Q_OBJECT
 public:
  static inline const QString kTitle = QStringLiteral("ردیابی پیک");
  static inline const QString kRefusedTitle = QStringLiteral("ردیابی در دسترس نیست");
  static inline const QString kEnded = QStringLiteral("ردیابی پایان یافت");
  static inline const QString kCallSupport = QStringLiteral("برای پیگیری با پشتیبانی بریول تماس بگیرید.");
  static inline const QString kNoDialer = QStringLiteral("برنامه\u200cای برای برقراری تماس پیدا نشد.");

  ShipmentTrackingPage(qint64 shareId, std::optional<QString> code, ShipmentTrackingSeams seams = {}, QWidget* parent = nullptr);
  ~ShipmentTrackingPage() override;

  qint64 shareId() const { return shareId_; }
  const std::optional<QString>& code() const { return code_; }
  ShipmentTrackingController* controller() const { return controller_; }
  // The map while the courier card shows one.
  ShipmentTrackingMap* map() const;
  // "بازگشت": pops, else the panel choice after a refusal about access, else "/orders".
  void goBack();
  void callCourier();

  // The connection notice's text.
  static QString connectionNotice(int failures, const QDateTime& lastUpdateUtc, const QDateTime& nowUtc);
  // The courier card's distance and location-age line; empty when both are missing.
  static QString courierInfo(const TrackingCourier& courier);
  // The expected arrival line.
  static QString arrivalText(const QDateTime& plannedPickupUtc);

 private:
  void rebuild();
  QWidget* headlineCard(const ShipmentTracking& tracking) const;
  QWidget* stepsCard(const ShipmentTracking& tracking) const;
  QWidget* courierCard(const ShipmentTracking& tracking);
  QDateTime nowUtc() const;

  qint64 shareId_;
  std::optional<QString> code_;
  ShipmentTrackingSeams seams_;
  std::shared_ptr<ProductOrderRepository> repository_;
  ShipmentTrackingController* controller_;
  QWidget* header_ = nullptr;
  QWidget* body_ = nullptr;
  QPointer<ShipmentTrackingMap> map_;
  bool expressShown_ = false;
  bool mapPlaced_ = false;
};

}  // namespace brivel
