// Iranian private-car licence plates, kept as one text "<2 digits> <letter> <3 digits> ایران
// <2-digit city code>" with Latin digits: its reader, and the read-only plate picture.
#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

#include <optional>

#include "app/core/utils/iran_plate_parts.h"

class QPainter;

namespace brivel {

// The fixed colours of a plate, the same in both appearances (a plate is white on the road).
struct IranPlateStyle {
  QColor plate = QColor(0xFF, 0xFF, 0xFF);
  QColor ink = QColor(0x11, 0x11, 0x11);
  QColor strip = QColor(0x0B, 0x57, 0xB7);
  QColor flagGreen = QColor(0x1B, 0x9A, 0x3B);
  QColor flagWhite = QColor(0xFF, 0xFF, 0xFF);
  QColor flagRed = QColor(0xD6, 0x28, 0x28);
  qreal border = 2;
};

// The plate's typeface at `pixelSize`, regular weight unless told.
QFont iranPlateFont(qreal pixelSize, QFont::Weight weight = QFont::Normal);

// Paints a plate's ground into `bounds`: the white rounded body, the blue country strip (flag,
// "I.R.", "IRAN") `stripWidth` wide at its left, and a vertical ink line `cityWidth` from its
// right edge (none for 0). Returns the body's inner rectangle (inside the border's middle);
// finish with paintIranPlateBorder.
QRectF paintIranPlateGround(QPainter& painter, const QRectF& bounds, qreal stripWidth, qreal cityWidth,
                            const IranPlateStyle& style = {});
void paintIranPlateBorder(QPainter& painter, const QRectF& bounds, const IranPlateStyle& style = {});

// The plate picture, 300 by 44, laid out left to right whatever the page's direction.
class AppIranPlate : public QWidget {
  Q_OBJECT
 public:
  explicit AppIranPlate(QString text = {}, QWidget* parent = nullptr);

  void setText(const QString& text);
  QString text() const { return text_; }
  // What the picture shows: the parts when the text parses.
  const std::optional<IranPlateParts>& parts() const { return parts_; }
  // The text beside the strip when the text does not parse: trimmed, or "—" when blank.
  QString fallbackText() const;

  QSize sizeHint() const override { return {300, 44}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString text_;
  std::optional<IranPlateParts> parts_;
  IranPlateStyle style_;
};

}  // namespace brivel
