// The onboarding request form of "/requests/<kind>": it loads the look-ups it needs, collects the
// kind's fields and pictures (each picture is uploaded as soon as it is cropped), refuses an
// incomplete form with the first rule it breaks, and posts the request. It closes with true once
// the request was sent, which makes the hub reload.
#pragma once

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "app/core/map/presentation/brivel_address_picker.h"
#include "app/core/presentation/widgets/app_image_cropper.h"
#include "app/features/auth/data/application_request_repository.h"
#include "app/features/auth/domain/application_request.h"

class QStackedWidget;
class QVBoxLayout;

namespace brivel {

class AppAddressField;
class AppButton;
class AppIranPlateField;
class AppPickerField;
class AppTextField;
class RequestPictureTile;

// What the page asks of the world; tests put their own in place.
struct ApplicationRequestPageSeams {
  std::function<QCoro::Task<std::optional<AppCroppedImage>>(QWidget*, AppImageCropPreset)> pickPicture;
  std::function<QCoro::Task<std::optional<BrivelAddressPickResult>>(QWidget*, QString, std::optional<double>, std::optional<double>)>
      pickAddress;
  // Ends the page: true when the request was sent, nothing when the user went back.
  std::function<void(QWidget* page, std::optional<bool> result)> close;
  // Made the first time the page needs it.
  std::function<std::unique_ptr<ApplicationRequestRepository>()> makeRepository;

  // The cropper, the map's address page, the application's router and DioClient.
  static ApplicationRequestPageSeams defaults();
};

class ApplicationRequestPage : public QWidget {
  Q_OBJECT
 public:
  // `services`: the services chosen in the wizard, for a centre's summary.
  ApplicationRequestPage(RequestKind kind, QStringList services, ApplicationRequestPageSeams seams = ApplicationRequestPageSeams::defaults(),
                         QWidget* parent = nullptr);
  ~ApplicationRequestPage() override;

  // The route's page: the kind named by `kind` (a store request for an unknown name, which the
  // route's own redirect keeps away) and the carried services.
  static QWidget* fromRoute(const QString& kind, const QStringList& services);

  RequestKind kind() const { return form_.kind; }
  const QStringList& services() const { return services_; }
  const ApplicationRequestForm& form() const { return form_; }
  bool isLoading() const { return loading_; }
  bool isSubmitting() const { return submitting_; }
  const std::optional<QString>& errorText() const { return error_; }
  const QList<CompanionLookupOption>& states() const { return states_; }
  const QList<CompanionLookupOption>& cities() const { return cities_; }
  const QList<CompanionLookupOption>& storeTypes() const { return storeTypes_; }
  const QList<CompanionLookupOption>& neighborhoods() const { return neighborhoods_; }

  // The form's actions, as its controls run them.
  QCoro::Task<void> pickState();
  QCoro::Task<void> pickCity();
  QCoro::Task<void> pickStoreType();
  QCoro::Task<void> pickNeighborhood();
  QCoro::Task<void> pickAddress();
  QCoro::Task<void> pickPicture(QString slot);
  QCoro::Task<void> submit();

 protected:
  // The look-ups start loading when the page is first shown.
  void showEvent(QShowEvent* event) override;

 Q_SIGNALS:
  // The look-ups are in (the page starts loading when it is made).
  void loadFinished();
  // Any change of what the form shows.
  void changed();

 private:
  QCoro::Task<void> load();
  QWidget* buildForm();
  void refresh();
  void setError(std::optional<QString> error);
  // Shared with every request in flight, so an answer that comes after the page closed still
  // finds the repository it writes into.
  std::shared_ptr<ApplicationRequestRepository> repository();
  QString message(std::exception_ptr error) const;
  void goBack();

  ApplicationRequestPageSeams seams_;
  std::shared_ptr<ApplicationRequestRepository> repository_;
  QStringList services_;
  ApplicationRequestForm form_;
  QList<CompanionLookupOption> states_;
  QList<CompanionLookupOption> cities_;
  QList<CompanionLookupOption> storeTypes_;
  QList<CompanionLookupOption> neighborhoods_;
  bool loading_ = true;
  bool loadStarted_ = false;
  bool submitting_ = false;
  std::optional<QString> error_;
  // Moves with every state choice, so cities of an earlier state are not shown.
  quint64 stateGeneration_ = 0;

  QStackedWidget* body_ = nullptr;
  QWidget* formView_ = nullptr;
  AppTextField* name_ = nullptr;
  AppTextField* phone_ = nullptr;
  AppTextField* mobile_ = nullptr;
  AppTextField* vehicle_ = nullptr;
  AppTextField* summary_ = nullptr;
  AppIranPlateField* plate_ = nullptr;
  AppPickerField* storeType_ = nullptr;
  AppPickerField* state_ = nullptr;
  AppPickerField* city_ = nullptr;
  AppPickerField* neighborhood_ = nullptr;
  AppAddressField* address_ = nullptr;
  QHash<QString, RequestPictureTile*> tiles_;
  QVBoxLayout* errorBox_ = nullptr;
  AppButton* send_ = nullptr;
};

}  // namespace brivel
