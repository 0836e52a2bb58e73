// The parts every driver screen draws a trip with: the kind's colour and icon, the kind banner,
// and the body of the trip's detail (amounts, route, passenger, pets, options, times, review,
// cancellation, description and the weekly service's schedule), used by the offer cards and the
// detail sheet alike.
#pragma once

#include <QWidget>

#include <functional>

#include "app/core/theme/adaptive_color.h"
#include "app/core/widgets/app_icon.h"
#include "app/features/driver/domain/driver_models.h"

namespace brivel {

class AppRouter;
class UrlOpener;

// A press by mouse, Space or Enter without a Pressable: some of these hold a web view, which
// must not sit inside one.
class DriverTapArea : public QWidget {
  Q_OBJECT
 public:
  explicit DriverTapArea(std::function<void()> onTap = {}, QWidget* parent = nullptr);
  void setOnTap(std::function<void()> onTap) { onTap_ = std::move(onTap); }

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  std::function<void()> onTap_;
};

// The router showing `widget`, else the process's when it exists (never made on the way).
AppRouter* driverRouterOf(const QWidget* widget);

AdaptiveColor driverKindColour(DriverTripKind kind);
AppIcon driverKindIcon(DriverTripKind kind);

class TripKindBanner : public QWidget {
  Q_OBJECT
 public:
  explicit TripKindBanner(const DriverTrip& trip, QWidget* parent = nullptr);
  QString detail() const { return detail_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  AdaptiveColor colour_;
  QString detail_;
};

class DriverTripDetailsBody : public QWidget {
  Q_OBJECT
 public:
  explicit DriverTripDetailsBody(const DriverTrip& trip, UrlOpener* opener = nullptr, QWidget* parent = nullptr);
  // The section titles in order, for tests.
  QStringList sectionTitles() const { return sections_; }

 private:
  QStringList sections_;
};

// Dials the passenger: digits and "+" only, nothing without them; a toast when no program takes
// the link (while `context` is shown), each caller with its own text.
void callTripPassenger(QWidget* context, const QString& mobile, UrlOpener& opener,
                       const QString& failureText = QStringLiteral("برنامه‌ای برای تماس پیدا نشد."));

}  // namespace brivel
