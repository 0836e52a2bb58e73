// "/driver/profile": the signed-in driver's account (identity, approval, figures of the recent
// trips, personal and vehicle data with the plate, the three documents) and its editor, whose
// documents are uploaded at once and whose save sends the account back for review.
#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "app/core/widgets/app_toast.h"
#include "app/features/driver/domain/driver_models.h"

class QVBoxLayout;

namespace brivel {

class AppButton;
class AppTextField;
class DriverRepository;
class WriteDoubts;

// A picked picture file's path, or none when the driver chose nothing.
using DriverPickPicture = std::function<QCoro::Task<std::optional<QString>>(QWidget* context, QString title)>;

// Why the editor's input cannot be sent yet, or none.
std::optional<QString> driverProfileEditIssue(const QString& name, const QString& phone, const QString& vehicle, const QString& plate,
                                              std::optional<qint64> certificatePictureId, std::optional<qint64> vehicleCardPictureId);

struct DriverProfilePageDeps {
  std::shared_ptr<DriverRepository> repository;
  DriverPickPicture pickPicture;
};

class DriverProfilePage : public QWidget {
  Q_OBJECT
 public:
  explicit DriverProfilePage(DriverProfilePageDeps deps = {}, QWidget* parent = nullptr);
  ~DriverProfilePage() override;

  const std::optional<DriverProfile>& profile() const { return profile_; }
  bool isLoading() const { return loading_; }
  const std::optional<QString>& error() const { return error_; }
  QCoro::Task<void> load();
  // Opens the editor over the loaded profile; nothing without one.
  QCoro::Task<void> editProfile();

 private:
  void render();
  QWidget* content();

  DriverProfilePageDeps deps_;
  std::shared_ptr<WriteDoubts> doubts_;
  QVBoxLayout* layout_;
  QPointer<QWidget> shown_;
  std::optional<DriverProfile> profile_;
  bool loading_ = true;
  std::optional<QString> error_;
  quint64 generation_ = 0;
  QString refocus_;
};

// The editor sheet: four fields and three documents. `save` sends the edit; the sheet closes only
// once it holds, so a failed save leaves everything typed in place.
using DriverProfileSave = std::function<QCoro::Task<void>(DriverProfile edited)>;

class DriverProfileEditor : public QWidget {
  Q_OBJECT
 public:
  // Toasts go to `toastContext` while it lives (the page under the sheet), else to the sheet.
  DriverProfileEditor(DriverProfile profile, std::shared_ptr<DriverRepository> repository, DriverPickPicture pick, DriverProfileSave save,
                      QWidget* toastContext = nullptr, QWidget* parent = nullptr);

  // "profile", "certificate" or "card".
  QCoro::Task<void> pick(QString kind);
  QCoro::Task<void> submit();
  std::optional<QString> uploading() const { return uploading_; }
  DriverProfile edited() const;

 private:
  struct Doc {
    QString kind;
    QString label;
    QString title;
    std::optional<QString> url;
    QByteArray bytes;
    QWidget* row = nullptr;
    QWidget* thumb = nullptr;
    AppButton* button = nullptr;
  };
  void refreshDocs();
  Doc* doc(const QString& kind);
  void toast(const QString& message, ToastType type);

  DriverProfile profile_;
  std::shared_ptr<DriverRepository> repository_;
  DriverPickPicture pick_;
  DriverProfileSave save_;
  QPointer<QWidget> toastContext_;
  AppTextField* name_;
  AppTextField* phone_;
  AppTextField* vehicle_;
  AppTextField* plate_;
  AppButton* submit_;
  QList<Doc> docs_;
  std::optional<qint64> profilePictureId_;
  std::optional<qint64> certificatePictureId_;
  std::optional<qint64> vehicleCardPictureId_;
  std::optional<QString> uploading_;
  bool saving_ = false;
};

}  // namespace brivel
