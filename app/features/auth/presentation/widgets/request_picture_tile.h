// One picture of the request form: a 56 px preview (a spinner while it uploads, the cropped
// picture, or a picture sign tinted by whether an upload is stored), the slot's label and what a
// tap does. It only reports taps, and only while it may be tapped.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QWidget>

namespace brivel {

class AppSpinner;
class AppText;

class RequestPictureTile : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kPreviewSize = 56;

  explicit RequestPictureTile(QString label, QWidget* parent = nullptr);

  // What the slot holds now: an uploaded id or not, the preview bytes, an upload in flight.
  void setState(bool stored, const QByteArray& preview, bool uploading);
  // Taps are refused while the form is being sent.
  void setLocked(bool locked);

  bool isTappable() const { return isEnabled() && !locked_ && !uploading_; }
  bool isStored() const { return stored_; }
  bool hasPreview() const { return !preview_.isNull(); }
  QString label() const { return label_; }
  QString caption() const;

 Q_SIGNALS:
  void tapped();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void refresh();

  QString label_;
  bool stored_ = false;
  bool uploading_ = false;
  bool locked_ = false;
  QImage preview_;
  QWidget* previewBox_;
  AppSpinner* spinner_;
  AppText* caption_;
};

}  // namespace brivel
