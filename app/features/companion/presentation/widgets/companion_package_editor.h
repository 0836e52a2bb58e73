// The sheet in which one package of a service is made or edited: cover picture, name, pet sizes,
// price per delivery mode, description and visibility. It sends nothing but the cover's upload;
// the wizard applies the package it closes with. Closing without submitting changes nothing.
#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QMetaType>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

#include "app/core/presentation/widgets/app_image_cropper.h"
#include "app/features/companion/domain/companion_service_records.h"

Q_DECLARE_METATYPE(brivel::CompanionServicePackageDraft)

class QVBoxLayout;

namespace brivel {

class AppButton;
class AppTextField;
class PackageModePricingController;

using CompanionPictureUpload = std::function<QCoro::Task<std::optional<int>>(QByteArray bytes, QString fileName)>;

struct CompanionPackageEditorSeams {
  std::function<QCoro::Task<std::optional<AppCroppedImage>>(QWidget* context)> pickCover;
  // The cropper's square frame, titled "برش تصویر اصلی پکیج".
  static CompanionPackageEditorSeams defaults();
};

class CompanionPackageEditor : public QWidget {
  Q_OBJECT
 public:
  CompanionPackageEditor(CompanionServicePackageDraft package, CompanionPictureUpload upload, QList<int> serviceCodeIds,
                         CompanionPackageEditorSeams seams = CompanionPackageEditorSeams::defaults(), QWidget* parent = nullptr);
  ~CompanionPackageEditor() override;

  PackageModePricingController* pricing() const { return pricing_; }
  const QList<CompanionPackageImageDraft>& images() const { return images_; }
  const QStringList& sizes() const { return sizes_; }
  bool isUploadingCover() const { return uploadingCover_; }
  AppTextField* nameField() const { return name_; }
  AppTextField* descriptionField() const { return description_; }

  QCoro::Task<void> pickCover();
  void removeCover();
  void setSizes(QStringList sizes);
  void setActive(bool active);
  // The package the sheet closes with, or none (with the reasons shown) while something is wrong.
  std::optional<CompanionServicePackageDraft> submit();

  // Shows the editor as a bottom sheet; the edited package, or none when it was closed.
  static QCoro::Task<std::optional<CompanionServicePackageDraft>> open(QWidget* context, CompanionServicePackageDraft package, CompanionPictureUpload upload,
                                                                       QList<int> serviceCodeIds,
                                                                       CompanionPackageEditorSeams seams = CompanionPackageEditorSeams::defaults());
  // The sheet's content around the editor.
  static QWidget* framed(CompanionPackageEditor* editor);

 Q_SIGNALS:
  void changed();

 private:
  void showCover();

  CompanionServicePackageDraft package_;
  CompanionPictureUpload upload_;
  CompanionPackageEditorSeams seams_;
  QStringList sizes_;
  PackageModePricingController* pricing_;
  bool active_;
  QList<CompanionPackageImageDraft> images_;
  bool uploadingCover_ = false;
  AppTextField* name_;
  AppTextField* description_;
  QVBoxLayout* cover_;
};

}  // namespace brivel
