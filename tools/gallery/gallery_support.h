// Small builders every gallery section uses: captions, columns and wrapping rows.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include "app/core/design/app_radius.h"

class QImage;
class QWidget;

namespace brivel {
class AppText;
}

namespace brivel::gallery {

inline QString t(const char16_t* text) { return QString::fromUtf16(text); }

// `image` as PNG bytes, for the demos of picked pictures.
QByteArray pngBytes(const QImage& image);

// The muted one-line caption over a demo.
AppText* caption(const QString& text);
// A column of parts with the kit's spacing.
QWidget* stack(const QList<QWidget*>& items, int spacing = AppSpacing::lg);
// A wrapping row of demos.
QWidget* flowRow(const QList<QWidget*>& items);
// A caption over a wrapping row of demos.
QWidget* group(const QString& title, const QList<QWidget*>& items);
// A caption over one demo.
QWidget* labelled(const QString& title, QWidget* body);

}  // namespace brivel::gallery
