// The shelf scan's screen over `ShelfScanState`: picked shelf photos, each marked with the
// products found on it, the counts over all photos, and the finish that reports what the
// catalogue lacks. Dark whatever the theme, as a camera screen is.
#pragma once

#include <QAbstractButton>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "app/core/platform/shelf_camera.h"
#include "app/features/products/presentation/view_models/shelf_scan_state.h"

class QLabel;
class QHBoxLayout;
class QStackedLayout;
class QVBoxLayout;

namespace brivel {

class AppButton;
class HttpClient;

struct ShelfCameraPageSeams {
  HttpClient* client = nullptr;
  // Closes the page: with the outcome after a finish, none when the seller goes back.
  std::function<void(std::optional<ShelfScanOutcome>)> close;
};

// The colour of a catalogue status on the dark screen.
QColor shelfStatusColor(ProductCatalogStatus status);
QString shelfStatusLabel(ProductCatalogStatus status);
// What a result row calls the candidate.
QString shelfDisplayName(const ProductImportCandidate& candidate);

// One box of a candidate, laid over the drawn photo; the whole rectangle takes taps.
class ShelfBoxOverlay : public QAbstractButton {
  Q_OBJECT
 public:
  ShelfBoxOverlay(int number, QColor color, QWidget* parent = nullptr);
  // `box` in fractions of a photo drawn `drawn` large.
  void place(const ProductBoundingBox& box, QSizeF drawn);
  void setMarks(bool selected, bool dimmed);
  int number() const { return number_; }
  bool selected() const { return selected_; }
  bool dimmed() const { return dimmed_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  int number_;
  QColor color_;
  bool selected_ = false;
  bool dimmed_ = false;
};

// A photo of the strip: the picture cropped to fill, its state and a remove button.
class ShelfShotThumb : public QAbstractButton {
  Q_OBJECT
 public:
  ShelfShotThumb(ShelfShotPtr shot, int position, bool viewed, QWidget* parent = nullptr);
  QString badge() const;
  QAbstractButton* removeButton() const { return remove_; }
  int shotId() const { return shot_->id; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  ShelfShotPtr shot_;
  int position_;
  bool viewed_;
  QPixmap picture_;
  QAbstractButton* remove_ = nullptr;
};

class ShelfCameraPage : public QWidget {
  Q_OBJECT
 public:
  static inline const QString kTitle = QStringLiteral("اسکن هوشمند قفسه");
  static inline const QString kNoCamera =
      QStringLiteral("دوربین مستقیم در این دستگاه پشتیبانی نمی‌شود؛ تصاویر قفسه را از فایل انتخاب کنید.");
  static inline const QString kPick = QStringLiteral("انتخاب تصاویر قفسه");

  explicit ShelfCameraPage(ShelfCameraPageSeams seams = {}, QWidget* parent = nullptr);
  ~ShelfCameraPage() override;

  ShelfScanState& state() const { return *state_; }
  QCoro::Task<void> pickPhotos();
  QCoro::Task<void> finish();
  void back();
  // Viewing: back to the camera; else a still from the camera, when there is one.
  QCoro::Task<void> shutterPressed();
  void cycleFlash();

  ShelfCamera* camera() const { return camera_.get(); }
  QLabel* preview() const { return preview_; }
  QAbstractButton* flashButton() const { return flash_; }
  bool capturing() const { return capturing_; }

  // What the screen shows, for tests and the keyboard.
  QLabel* notice() const { return notice_; }
  AppButton* pickButton() const { return pick_; }
  QAbstractButton* galleryAction() const { return gallery_; }
  QAbstractButton* shutter() const { return shutter_; }
  QAbstractButton* finishAction() const { return finish_; }
  QString finishBadge() const { return finishBadge_; }
  QStringList summaryTexts() const;
  const QList<ShelfShotThumb*>& thumbs() const { return thumbs_; }
  const QList<ShelfBoxOverlay*>& boxes() const { return boxes_; }
  QWidget* photoFrame() const { return photo_; }
  QAbstractButton* boxesToggle() const { return boxesToggle_; }
  QLabel* panelMessage() const { return panelMessage_; }
  QAbstractButton* panelRetry() const { return panelRetry_; }
  QAbstractButton* panelHeader() const { return panelHeader_; }
  const QList<QAbstractButton*>& resultRows() const { return rows_; }
  std::optional<int> selected() const { return selected_; }
  void select(int index);

 protected:
  void resizeEvent(QResizeEvent*) override;

 private:
  void render();
  void renderViewer();
  void placeBoxes();
  void viewerFor(std::optional<int> id);

  void showFrame(const QImage& image);
  void releaseCamera();
  void restartCamera();

  ShelfCameraPageSeams seams_;
  std::unique_ptr<ShelfCamera> camera_;
  std::optional<QString> cameraError_;
  bool capturing_ = false;
  QLabel* preview_ = nullptr;
  QWidget* previewPage_ = nullptr;
  QAbstractButton* flash_ = nullptr;
  std::unique_ptr<ShelfScanState> state_;
  // The viewer's own state, started afresh for every photo viewed.
  std::optional<int> viewerId_;
  std::optional<int> selected_;
  bool showBoxes_ = true;
  bool expanded_ = false;

  QStackedLayout* main_ = nullptr;
  QWidget* noticePage_ = nullptr;
  QLabel* notice_ = nullptr;
  AppButton* pick_ = nullptr;
  QWidget* viewer_ = nullptr;
  QWidget* photo_ = nullptr;
  QWidget* photoSlot_ = nullptr;
  QAbstractButton* boxesToggle_ = nullptr;
  QWidget* panel_ = nullptr;
  QVBoxLayout* panelLayout_ = nullptr;
  QLabel* panelMessage_ = nullptr;
  QAbstractButton* panelRetry_ = nullptr;
  QAbstractButton* panelHeader_ = nullptr;
  QList<QAbstractButton*> rows_;
  QList<ShelfBoxOverlay*> boxes_;
  QWidget* summary_ = nullptr;
  QHBoxLayout* summaryLayout_ = nullptr;
  QWidget* strip_ = nullptr;
  QWidget* stripScroll_ = nullptr;
  QHBoxLayout* stripLayout_ = nullptr;
  QList<ShelfShotThumb*> thumbs_;
  QAbstractButton* gallery_ = nullptr;
  QAbstractButton* shutter_ = nullptr;
  QAbstractButton* finish_ = nullptr;
  QString finishBadge_;
  bool closed_ = false;
};

}  // namespace brivel

Q_DECLARE_METATYPE(brivel::ShelfScanOutcome)
