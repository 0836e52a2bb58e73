// The parts every driver screen draws a trip with: the kind's colour and icon, the kind banner,
// and the body of the trip's detail (amounts, route, passenger, pets, options, times, review,
// cancellation, description and the weekly service's schedule), used by the offer cards and the
// detail sheet alike.
#pragma once

#include <QWidget>

#include <functional>

class QScrollArea;
class QStackedLayout;
class QVBoxLayout;

#include "app/core/theme/adaptive_color.h"
#include "app/core/widgets/app_icon.h"
#include "app/features/driver/domain/driver_models.h"

namespace brivel {

class AppAdaptiveList;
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

// The body of the driver's trip lists (upcoming and history): a spinner while nothing is loaded,
// else either a scroll area whose column of cards is built anew on each render, or, for a long
// list, rows of which only those on screen have a card.
class DriverTripList : public QWidget {
  Q_OBJECT
 public:
  // `name` names the parts: "<name>Scroll", on each render "<name>Content", and "<name>Rows".
  explicit DriverTripList(const QString& name, QWidget* parent = nullptr);

  void showSpinner();
  // Drops the cards shown and gives the new, empty column; `finish` shows it.
  QVBoxLayout* beginContent();
  // Shows the column built since beginContent, at the scroll position it had when `keepScroll`.
  void finish(bool keepScroll = false);
  QWidget* content() const { return content_; }
  QScrollArea* scrollArea() const { return scroll_; }

  // `count` cards from the top, each made by `card` when its row comes on screen (a search over a
  // thousand trips builds a screenful, not a thousand).
  void showRows(int count, std::function<QWidget*(int index)> card);
  AppAdaptiveList* rows() const { return rows_; }

 private:
  QString name_;
  QStackedLayout* stack_;
  QWidget* spinner_;
  QScrollArea* scroll_;
  QWidget* content_ = nullptr;
  int scrolled_ = 0;
  AppAdaptiveList* rows_ = nullptr;
  std::function<QWidget*(int index)> card_;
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
