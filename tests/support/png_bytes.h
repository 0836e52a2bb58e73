// A small PNG made on the spot, for the picture uploads under test.
#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>

namespace brivel::test {

inline QByteArray pngBytes(QColor fill = Qt::red, int side = 4) {
  QImage image(side, side, QImage::Format_RGB32);
  image.fill(fill);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return png;
}

}  // namespace brivel::test
