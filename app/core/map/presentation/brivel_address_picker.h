// The full-screen address page: choose the place on the map, then complete the address text.
// showBrivelAddressPicker opens it and completes with what the user confirmed.
#pragma once

#include <QCoroTask>
#include <QString>
#include <QWidget>

#include <optional>

class QLabel;
class QStackedWidget;

namespace brivel {

class AppButton;
class AppTextField;
class BrivelLocationPicker;
class BrivelMapViewModel;

struct BrivelAddressPickResult {
  QString address;  // trimmed, never empty
  double latitude = 0;
  double longitude = 0;
};

class BrivelAddressPage : public QWidget {
  Q_OBJECT
 public:
  // Makes the map step's view models; null: each picker makes its own.
  using ViewModelFactory = std::function<std::unique_ptr<BrivelMapViewModel>()>;

  BrivelAddressPage(const QString& initialAddress, std::optional<double> latitude, std::optional<double> longitude,
                    ViewModelFactory viewModels = {}, QWidget* parent = nullptr);

  bool isMapStep() const;
  QString addressText() const;
  std::optional<double> latitude() const { return latitude_; }
  std::optional<double> longitude() const { return longitude_; }
  BrivelLocationPicker* picker() const { return picker_; }
  AppTextField* addressField() const { return addressField_; }
  AppButton* submitButton() const { return submit_; }

  void showMapStep();
  void back();
  void submit();

 Q_SIGNALS:
  // The page is done: with a result, or with nothing when the user left it.
  void finished(std::optional<BrivelAddressPickResult> result);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void showDetailsStep();
  void onConfirm(double lat, double lng);
  void fitPicker();

  ViewModelFactory viewModels_;
  std::optional<double> latitude_;
  std::optional<double> longitude_;
  QLabel* title_ = nullptr;
  QStackedWidget* steps_ = nullptr;
  QWidget* mapStep_ = nullptr;
  BrivelLocationPicker* picker_ = nullptr;
  QWidget* details_ = nullptr;
  AppTextField* addressField_ = nullptr;
  AppButton* submit_ = nullptr;
};

// Opens the address page above everything in `context`'s window; nothing when the user leaves
// without confirming.
QCoro::Task<std::optional<BrivelAddressPickResult>> showBrivelAddressPicker(QWidget* context, QString initialAddress,
                                                                            std::optional<double> latitude,
                                                                            std::optional<double> longitude);

}  // namespace brivel
