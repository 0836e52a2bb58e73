// The gallery of a saved boarding centre: its pictures in a grid, pictures added (picked, cropped
// to the landscape frame, uploaded, then attached one after another) and deleted after a
// confirmation. Talks to the server at once and hands nothing back.
#pragma once

#include <QCoroTask>
#include <QList>
#include <QSet>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "app/core/presentation/widgets/app_image_cropper.h"
#include "app/features/companion/domain/companion_pansion_data.h"

class QVBoxLayout;

namespace brivel {

class AppButton;
class CompanionPansionRepository;
class PansionCentreWrites;

struct PansionGalleryHooks {
  // The pictures to add; the crop pages by default.
  std::function<QCoro::Task<QList<AppCroppedImage>>(QWidget* context)> pick;
  // The delete confirmation; the kit's dialog by default.
  std::function<QCoro::Task<bool>(QWidget* context)> confirm;
};

class PansionGallerySheet : public QWidget {
  Q_OBJECT
 public:
  PansionGallerySheet(PansionItem centre, std::shared_ptr<CompanionPansionRepository> repository, std::shared_ptr<PansionCentreWrites> writes,
                      PansionGalleryHooks hooks = {}, QWidget* parent = nullptr);

  QCoro::Task<void> load();
  QCoro::Task<void> addPictures();
  QCoro::Task<void> deletePicture(PansionPictureItem picture);

  bool loading() const { return loading_; }
  bool uploading() const { return uploading_; }
  bool isDeleting(int pictureId) const { return deleting_.contains(pictureId); }
  const std::optional<QString>& error() const { return error_; }
  const QList<PansionPictureItem>& pictures() const { return pictures_; }

 private:
  void render();

  PansionItem centre_;
  std::shared_ptr<CompanionPansionRepository> repository_;
  std::shared_ptr<PansionCentreWrites> writes_;
  PansionGalleryHooks hooks_;
  bool loading_ = false;
  bool uploading_ = false;
  QSet<int> deleting_;
  std::optional<QString> error_;
  QList<PansionPictureItem> pictures_;
  QVBoxLayout* body_;
};

QCoro::Task<void> showPansionGallerySheet(QWidget* context, PansionItem centre);

}  // namespace brivel
