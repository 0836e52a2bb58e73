// Small views the reserve sheets share: the customer's location with a map and a navigation
// button, the booker's avatar, and the summary grid of a reserve's tiles.
#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

#include "app/core/map/domain/brivel_address_info.h"
#include "app/core/theme/adaptive_color.h"
#include "app/core/theme/app_colors.h"
#include "app/core/widgets/app_icon.h"

namespace brivel {

class AppButton;
class BrivelMapView;

// The address with its parts, and for a valid point a small still map with one pin and the
// navigation button. The map is made when the card is first shown: the web engine behind it is
// heavy, and most sheets are read without scrolling to it.
class AppLocationCard : public QWidget {
  Q_OBJECT
 public:
  static inline const QString kNoAddress = QStringLiteral("آدرس و موقعیت برای این رزرو ثبت نشده یا هنوز در دسترس نیست.");
  AppLocationCard(BrivelAddressInfo address, QString title, bool showWhenEmpty, QString visitTime, QWidget* parent = nullptr);

  // Whether the card draws anything at all.
  bool isDrawn() const { return drawn_; }
  bool hasMapSlot() const { return mapSlot_ != nullptr; }
  BrivelMapView* map() const { return map_; }
  AppButton* navigationButton() const { return navigate_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  BrivelAddressInfo address_;
  bool drawn_ = false;
  QWidget* mapSlot_ = nullptr;
  BrivelMapView* map_ = nullptr;
  AppButton* navigate_ = nullptr;
};

// The booker's picture in a 40 px circle, or the initial on the name's tint.
class ReserveBookerAvatar : public QWidget {
  Q_OBJECT
 public:
  ReserveBookerAvatar(QString name, std::optional<QString> pictureUrl, int size = 40, QWidget* parent = nullptr);
  QString initial() const { return initial_; }

 private:
  QString initial_;
};

struct ReserveDashboardTile {
  QString label;
  QString value;
  AppIcon icon = AppIcon::info;
  QString hint;
  AdaptiveColor color = AppColors::info;
};

// The six tiles of one reserve: when, how, which pet, whose, what was paid, what is left.
QList<ReserveDashboardTile> reserveSummaryTiles(bool stay, const QDateTime& start, const QDateTime& end, const QString& mode,
                                                const QString& owner, double paid, const QString& pet, double remaining);

// The tiles in width / 230 columns (2 to 6), 12 apart.
class ReserveDashboardSummary : public QWidget {
  Q_OBJECT
 public:
  explicit ReserveDashboardSummary(QList<ReserveDashboardTile> tiles, QWidget* parent = nullptr);
  static ReserveDashboardSummary* reservation(bool stay, const QDateTime& start, const QDateTime& end, const QString& mode,
                                              const QString& owner, double paid, const QString& pet, double remaining);

  int columns() const { return columns_; }
  QList<QWidget*> tileViews() const { return tiles_; }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return {0, heightForWidth(2 * 124)}; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void place(int width);
  QList<QWidget*> tiles_;
  int columns_ = 2;
};

}  // namespace brivel
