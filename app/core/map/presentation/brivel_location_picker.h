// A map with a fixed centre pin, an address search box, a current-location button and the live
// address of the point under the pin; "تأیید موقعیت" hands the point (and its address) back.
#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "app/core/map/domain/brivel_map_point.h"
#include "app/core/map/presentation/brivel_map_view.h"
#include "app/core/map/presentation/brivel_map_view_model.h"

class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace brivel {

class AppButton;
class AppIconView;
class AppSpinner;
class AppText;

struct BrivelLocationPickerParams {
  std::optional<double> latitude;
  std::optional<double> longitude;
  std::function<void(const BrivelMapPoint&)> onConfirm;
  std::function<void(const QString&)> onAddress;
  // Of the map box; 0 lets the box take the room the layout gives it.
  int height = 0;
  double zoom = 15;
  bool showControls = true;
  QString semanticLabel;
};

class BrivelLocationPicker : public QWidget {
  Q_OBJECT
 public:
  static constexpr double kDefaultLat = 35.6892;
  static constexpr double kDefaultLng = 51.389;
  static constexpr int kShownResults = 4;

  // `viewModel` null: one of its own (with its own repository).
  explicit BrivelLocationPicker(BrivelLocationPickerParams params, std::unique_ptr<BrivelMapViewModel> viewModel = nullptr,
                                QWidget* parent = nullptr);
  ~BrivelLocationPicker() override;

  // Where the picker starts for the caller's numbers: missing ones are Tehran's, and an invalid
  // point is Tehran.
  static BrivelMapPoint safePoint(std::optional<double> latitude, std::optional<double> longitude);

  // The caller's point changed.
  void setPoint(std::optional<double> latitude, std::optional<double> longitude);
  void setMapHeight(int height);

  const BrivelMapPoint& position() const { return position_; }
  BrivelMapViewModel& viewModel() { return *viewModel_; }
  BrivelMapView* mapView() const { return map_; }

  // "تأیید موقعیت": the point, and its address when the latest look-up was of that very point.
  void confirm();
  // Moves the pin to a chosen result or the device position, and looks it up.
  QCoro::Task<void> moveTo(BrivelMapPoint point);
  QCoro::Task<void> locate();
  void chooseResult(int index);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void redraw();
  void redrawSearch();
  void redrawAddress();
  void placeOverlays();
  BrivelMapViewParams mapParams();

  BrivelLocationPickerParams params_;
  std::unique_ptr<BrivelMapViewModel> viewModel_;
  BrivelMapPoint position_;
  QPointer<BrivelMapController> controller_;

  QWidget* box_ = nullptr;
  BrivelMapView* map_ = nullptr;
  QWidget* pin_ = nullptr;
  QWidget* searchPanel_ = nullptr;
  QLineEdit* searchBox_ = nullptr;
  AppIconView* searchIcon_ = nullptr;
  AppSpinner* searchSpinner_ = nullptr;
  QWidget* resultsDivider_ = nullptr;
  QVBoxLayout* resultRows_ = nullptr;
  QWidget* locateButton_ = nullptr;
  AppSpinner* locateSpinner_ = nullptr;
  QLabel* coordinates_ = nullptr;
  QWidget* addressBadge_ = nullptr;
  AppText* addressText_ = nullptr;
  AppSpinner* addressSpinner_ = nullptr;
  AppButton* confirm_ = nullptr;
};

}  // namespace brivel
