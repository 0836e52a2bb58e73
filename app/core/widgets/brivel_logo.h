// The product logo: the picture for dark backgrounds while the dark appearance is shown (or
// always, with `onDark`), the one for light backgrounds otherwise; `size` px high, as wide as
// the picture's proportions make it.
#pragma once

#include <QImage>
#include <QWidget>

namespace brivel {

class BrivelLogo : public QWidget {
  Q_OBJECT
 public:
  static constexpr char kOnDarkPicture[] = ":/assets/images/Brivel-Final-18.png";
  static constexpr char kOnLightPicture[] = ":/assets/images/Brivel-Final-17.png";

  explicit BrivelLogo(qreal size = 48, bool onDark = false, QWidget* parent = nullptr);

  // Starts decoding the picture for dark backgrounds (the first page's, in the default
  // appearance) on another thread, so it is ready when a logo first needs it.
  static void prepareOnDarkPicture();
  // The decoded picture for dark (or light) backgrounds, for painters that draw the logo
  // themselves; null when it is not packaged.
  static const QImage& pictureFor(bool onDark);

  // The picture the logo shows now.
  QString picturePath() const;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  const QImage& picture() const;

  qreal size_;
  bool onDark_;
};

}  // namespace brivel
