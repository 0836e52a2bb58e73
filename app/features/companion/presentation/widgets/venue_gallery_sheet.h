// The gallery of a saved venue (a boarding centre, a training school): its pictures in a grid,
// pictures added (picked, cropped to the landscape frame, uploaded, then attached one after
// another) and deleted after a confirmation. Fed by its venue's requests and texts; talks to the
// server at once and hands nothing back. After an add that failed part-way it reads the gallery
// again, so what was attached shows and is not added twice.
#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QSet>
#include <QWidget>

#include <functional>
#include <optional>

#include "app/core/presentation/widgets/app_image_cropper.h"
#include "app/features/companion/domain/companion_pansion_data.h"

class QVBoxLayout;

namespace brivel {

struct VenueGalleryHooks {
  // The pictures to add; the crop pages by default.
  std::function<QCoro::Task<QList<AppCroppedImage>>(QWidget* context)> pick;
  // The delete confirmation; the kit's dialog by default.
  std::function<QCoro::Task<bool>(QWidget* context)> confirm;
};

// The venue's requests. Each copies what it needs: the sheet may close while one runs.
struct VenueGallerySource {
  std::function<QCoro::Task<QList<PansionPictureItem>>()> load;
  std::function<QCoro::Task<int>(QByteArray bytes, QString fileName)> upload;
  std::function<QCoro::Task<void>(int pictureId)> attach;
  std::function<QCoro::Task<void>(int id)> remove;
};

struct VenueGalleryTexts {
  QString objectPrefix;  // "pansionGallery", "schoolGallery"
  QString countSuffix;   // after the number of pictures
  QString cropTitle;
  QString confirmMessage;
  QString loadFailed;
  QString addFailed;
  QString removeFailed;
  // The failure's own sentence in the add and delete toasts, else the texts above alone.
  bool failureText = true;
  QString retryLabel;
  QString emptyTitle;
  std::optional<QString> emptyMessage;
  // A button in the empty view that adds; none without a label.
  QString emptyAddLabel;
};

class VenueGallerySheet : public QWidget {
  Q_OBJECT
 public:
  VenueGallerySheet(VenueGallerySource source, VenueGalleryTexts texts, QList<PansionPictureItem> shown = {}, VenueGalleryHooks hooks = {},
                    QWidget* parent = nullptr);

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
  QString failureText(std::exception_ptr failure, const QString& fallback) const;

  VenueGallerySource source_;
  VenueGalleryTexts texts_;
  VenueGalleryHooks hooks_;
  bool loading_ = false;
  bool uploading_ = false;
  QSet<int> deleting_;
  std::optional<QString> error_;
  QList<PansionPictureItem> pictures_;
  QVBoxLayout* body_;
};

// Shows `sheet` (taken) in the venue sheets' frame on the overlay host of `context`; completes
// when it closes.
QCoro::Task<void> showVenueGallerySheet(QWidget* context, QString title, std::optional<QString> subtitle, VenueGallerySheet* sheet);

}  // namespace brivel
