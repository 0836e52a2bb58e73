// The panel that rises over the dashboard's map while trip offers wait: one card per offer,
// paged sideways, resized by dragging or tapping its handle, with accept and decline on each
// card. The dashboard owns the offers, the selection and the flows; the sheet draws them and
// calls back. Each card loads its trip's detail once and merges it over the offer.
#pragma once

#include <QCoroTask>
#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

#include "app/core/map/domain/brivel_map_point.h"
#include "app/features/driver/domain/driver_models.h"

class QScrollArea;
class QVariantAnimation;
class QHBoxLayout;

namespace brivel {

class MotionAnimation;

class AppButton;
class AppText;
class DriverRepository;
class UrlOpener;

struct DriverOfferSheetState {
  QList<DriverTrip> offers;
  int selectedIndex = 0;
  bool busy = false;
  BrivelMapPoint driver;
};

struct DriverOfferSheetCallbacks {
  std::function<void(int)> onSelect;
  std::function<void(DriverTrip)> onAccept;
  std::function<void(DriverTrip)> onReject;
  std::function<void(double)> onHeightChanged;
};

class DriverOfferCard : public QWidget {
  Q_OBJECT
 public:
  DriverOfferCard(DriverTrip trip, std::shared_ptr<DriverRepository> repository, BrivelMapPoint driver, UrlOpener* opener,
                  QWidget* parent = nullptr);
  qint64 tripId() const { return trip_.id; }
  const DriverTrip& shownTrip() const { return trip_; }
  void setBusy(bool busy);
  AppButton* acceptButton() const { return accept_; }
  AppButton* rejectButton() const { return reject_; }

 Q_SIGNALS:
  void acceptPressed();
  void rejectPressed();

 private:
  QCoro::Task<void> enrich(qint64 id);
  void render();

  DriverTrip trip_;
  std::shared_ptr<DriverRepository> repository_;
  BrivelMapPoint driver_;
  UrlOpener* opener_;
  QWidget* content_ = nullptr;
  AppButton* accept_ = nullptr;
  AppButton* reject_ = nullptr;
  bool busy_ = false;
};

class NewTripOfferSheet : public QWidget {
  Q_OBJECT
 public:
  NewTripOfferSheet(DriverOfferSheetState state, std::shared_ptr<DriverRepository> repository, DriverOfferSheetCallbacks callbacks,
                    UrlOpener* opener = nullptr, QWidget* parent = nullptr);

  // The dashboard's newer state: cards of offers still waiting are kept (and their merged
  // detail), the page follows the selection.
  void setState(DriverOfferSheetState state);
  const DriverOfferSheetState& state() const { return state_; }

  double fraction() const { return fraction_; }
  int currentPage() const { return page_; }
  QList<DriverOfferCard*> cards() const { return cards_; }
  // The screen height the fractions are taken of (the window's).
  double screenHeight() const;

  // The handle's gestures, as the mouse gives them.
  void dragBy(double dy);
  void endDrag();
  void toggle();
  // Pages to `page` as a swipe would (the dashboard is told).
  void pageTo(int page);

  QSize sizeHint() const override;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void rebuildCards();
  void renderChrome();
  void placePages(bool animate);
  void report();
  void applyHeight();

  DriverOfferSheetState state_;
  std::shared_ptr<DriverRepository> repository_;
  DriverOfferSheetCallbacks callbacks_;
  UrlOpener* opener_;
  double fraction_;
  int page_ = 0;
  QWidget* handle_ = nullptr;
  QWidget* counter_ = nullptr;
  AppText* counterChip_ = nullptr;
  AppText* counterPosition_ = nullptr;
  QWidget* dots_ = nullptr;
  QScrollArea* pages_ = nullptr;
  QWidget* strip_ = nullptr;
  QHBoxLayout* stripLayout_ = nullptr;
  QList<DriverOfferCard*> cards_;
  QVariantAnimation* pageAnimation_ = nullptr;
  // The frames' scale: 1 on the chosen page, 0.95 on the others, moving over 200 ms.
  MotionAnimation* scaleAnimation_ = nullptr;
  QHash<qint64, double> scaleFrom_;
  QHash<qint64, double> scaleShown_;
  void applyFrames(double t);
};

}  // namespace brivel
