// How a painted text measures itself in `font` with at most `maxLines` lines (0: any number). The
// painted text widgets and the texts a host widget paints in its own layout (a card's labels)
// share these rules, so both take the same room. `advances` caches the advances of `font`.
#pragma once

#include <QFont>
#include <QHash>
#include <QRectF>
#include <QRect>
#include <QSize>
#include <QString>

class QPainter;

namespace brivel {

// Layouts ask for the size of the same text many times; shaping it is the expensive part. The
// cache is emptied when it holds `limit` texts.
qreal measuredAdvance(QHash<QString, qreal>& advances, const QFont& font, const QString& text, int limit = 32);
// The box of `text` at `width` with the drawing `flags` (alignment, word wrap).
QRect measuredTextRect(QHash<QString, qreal>& advances, const QFont& font, int maxLines, const QString& text, int width, int flags,
                       int limit = 32);
QSize measuredSizeHint(QHash<QString, qreal>& advances, const QFont& font, int maxLines, const QString& text, int flags, int limit = 32);
QSize measuredMinimumSizeHint(const QFont& font, int maxLines);

// Draws `text` as one line in the painter's font, as QPainter::drawText(box, flags, text) does
// (the same pixels), from a layout kept per text, font and direction: shaping a text is most of
// what drawing it costs, and cards paint the same texts again on every frame.
void drawTextLine(QPainter& painter, const QRectF& box, int flags, const QString& text);
// QFontMetrics(font).elidedText(text, Qt::ElideRight, width), kept per text, font and width.
QString elidedTextLine(const QFont& font, const QString& text, int width);

}  // namespace brivel
