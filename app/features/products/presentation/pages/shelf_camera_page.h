// The shelf scan's screen over `ShelfScanState`: picked shelf photos, each marked with the
// products found on it, the counts over all photos, and the finish that reports what the
// catalogue lacks. Dark whatever the theme, as a camera screen is.
#pragma once

#include <QAbstractButton>
#include <QHash>
#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "app/core/platform/shelf_camera.h"
#include "app/core/widgets/app_icon.h"
#include "app/features/products/presentation/view_models/shelf_scan_state.h"

class QLabel;
class QHBoxLayout;
class QStackedLayout;
class QVBoxLayout;

namespace brivel {

class AppSpinner;

class AnimatedNumberText;
class AppButton;
class HttpClient;
class MotionAnimation;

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

// A pressable of the dark screen: Space, Enter and Return press it, and keyboard focus shows
// the kit's ring.
class ShelfButton : public QAbstractButton {
  Q_OBJECT
 public:
  explicit ShelfButton(QWidget* parent = nullptr, int ringRadius = 10);
  // Sees a key first; true takes it (the arrows of a strip inside a scroll view, which would
  // otherwise scroll).
  std::function<bool(int key)> onKey;
  // How it last took focus: a rebuilt control takes it the same way (a ring only for the keyboard).
  Qt::FocusReason focusReason() const { return focusReason_; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;

 private:
  Qt::FocusReason focusReason_ = Qt::OtherFocusReason;
};

// One box of a candidate, laid over the drawn photo; the whole rectangle takes taps.
class ShelfBoxOverlay : public ShelfButton {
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

// A small round button with one icon (a thumbnail's remove cross, the boxes' eye).
class ShelfRoundButton : public ShelfButton {
  Q_OBJECT
 public:
  ShelfRoundButton(AppIcon icon, int diameter, QColor background, int iconSize, QWidget* parent = nullptr);
  void setGlyph(AppIcon icon);
  AppIcon glyph() const { return icon_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  AppIcon icon_;
  QColor background_;
  int iconSize_;
};

// A photo of the strip: the picture cropped to fill, its state and a remove button.
class ShelfShotThumb : public ShelfButton {
  Q_OBJECT
 public:
  // `picture` is the photo as the strip shows it, decoded once by the page.
  ShelfShotThumb(ShelfShotPtr shot, QPixmap picture, int position, bool viewed, QWidget* parent = nullptr);
  const QPixmap& picture() const { return picture_; }
  QString badge() const;
  QAbstractButton* removeButton() const { return remove_; }
  int shotId() const { return shot_->id; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  ShelfShotPtr shot_;
  int position_;
  bool viewed_;
  QPixmap picture_;
  ShelfRoundButton* remove_ = nullptr;
};

// A tile of the control row: an icon in its colour over its label, a spinner while busy, and an
// orange badge over the top end corner.
class ShelfSideAction : public ShelfButton {
  Q_OBJECT
 public:
  static constexpr int kFadeMs = 200;
  static constexpr int kBadgeMs = 320;

  ShelfSideAction(AppIcon icon, const QString& label, QColor color, QWidget* parent = nullptr);
  // Enabled when it has something to do; active fills the tile in its colour.
  void setState(const QString& label, bool enabled, bool active, bool busy, const QString& badge);
  bool active() const { return active_; }
  bool busy() const { return busy_; }
  const QString& badge() const { return badge_; }
  // As painted now: the fill moves to a new state over kFadeMs, the badge springs in.
  QColor fillColor() const;
  qreal badgeScale() const;
  QSize sizeHint() const override { return {108, 82}; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  struct Look {
    QColor fill, border, icon, label;
  };
  Look target() const;
  Look shown() const;

  AppIcon icon_;
  QColor color_;
  bool active_ = false;
  bool busy_ = false;
  QString badge_;
  Look from_, to_;
  MotionAnimation* fade_;
  MotionAnimation* pop_;
  MotionAnimation* spin_;
};

// The round shutter: a ring around a disc with the camera icon, which turns and fades into its
// other form when viewing starts or ends, or a spinner while a capture runs.
class ShelfShutter : public ShelfButton {
  Q_OBJECT
 public:
  static constexpr int kSwapMs = 200;

  explicit ShelfShutter(QWidget* parent = nullptr);
  void setState(bool viewing, bool busy, bool dimmed);
  bool viewing() const { return viewing_; }
  bool busy() const { return busy_; }
  bool dimmed() const { return dimmed_; }
  // How far the icon has turned into its new form, 0 to 1.
  qreal swapProgress() const;
  QSize sizeHint() const override { return {110, 102}; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  bool viewing_ = false;
  bool busy_ = false;
  bool dimmed_ = false;
  bool started_ = false;
  MotionAnimation* swap_;
  MotionAnimation* spin_;
};

// "N از حداکثر 12 عکس" over the live preview; the count moves to a new value.
class ShelfPhotoCountChip : public QWidget {
  Q_OBJECT
 public:
  explicit ShelfPhotoCountChip(QWidget* parent = nullptr);
  void setCount(int count, int maximum);
  QString text() const;
  int count() const { return count_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  int count_ = -1;
  AnimatedNumberText* text_;
};

// A found product in the result list: its number on a disc in the status colour, its name and
// the status pill.
class ShelfResultRow : public ShelfButton {
  Q_OBJECT
 public:
  ShelfResultRow(int number, const ProductImportCandidate& candidate, bool selected, QWidget* parent = nullptr);
  QSize sizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QRectF nameRect(int width) const;

  int number_;
  QColor color_;
  QString status_;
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
  bool cameraStarting() const { return cameraStarting_; }
  AppButton* pickButton() const { return pick_; }
  ShelfSideAction* galleryAction() const { return gallery_; }
  ShelfShutter* shutter() const { return shutter_; }
  ShelfSideAction* finishAction() const { return finish_; }
  QString finishBadge() const { return finish_->badge(); }
  ShelfPhotoCountChip* photoCount() const { return photoCount_; }
  QLabel* addError() const { return addError_; }
  QStringList summaryTexts() const;
  const QList<ShelfShotThumb*>& thumbs() const { return thumbs_; }
  const QList<ShelfBoxOverlay*>& boxes() const { return boxes_; }
  QWidget* photoFrame() const { return photo_; }
  ShelfRoundButton* boxesToggle() const { return boxesToggle_; }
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
  // Keyboard: reading order through what the last render made, and the focus kept on the control
  // it was on when that control was made again.
  void chainFocus();
  QString focusKey();
  void restoreFocus(const QString& key);
  // Left and right along the strip, up and down the result list.
  bool arrowKey(QWidget* from, int key);
  void keyPressEvent(QKeyEvent* event) override;
  void placeBoxes();
  void viewerFor(std::optional<int> id);

  void showFrame(const QImage& image);
  void releaseCamera();
  void restartCamera();

  ShelfCameraPageSeams seams_;
  std::unique_ptr<ShelfCamera> camera_;
  std::optional<QString> cameraError_;
  // The last capture's failure, said above the counts until the next capture.
  std::optional<QString> captureError_;
  // From a start until its first frame or failure: the preview turns a spinner meanwhile.
  bool cameraStarting_ = false;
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
  ShelfRoundButton* boxesToggle_ = nullptr;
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
  // Each photo decoded once, for the viewer and the strip, by photo id (ids are never reused):
  // the page is rebuilt on every change and the photos are up to 1600 px PNGs.
  struct Pictures {
    QPixmap photo;
    QPixmap thumb;
  };
  QHash<int, Pictures> pictures_;
  const Pictures& picturesOf(const ShelfShot& shot);
  QString focusKey_;
  Qt::FocusReason focusReason_ = Qt::TabFocusReason;
  ShelfSideAction* gallery_ = nullptr;
  ShelfShutter* shutter_ = nullptr;
  ShelfSideAction* finish_ = nullptr;
  ShelfPhotoCountChip* photoCount_ = nullptr;
  QLabel* addError_ = nullptr;
  AppSpinner* startSpinner_ = nullptr;
  QWidget* backButton_ = nullptr;
  bool closed_ = false;
};

}  // namespace brivel

Q_DECLARE_METATYPE(brivel::ShelfScanOutcome)
