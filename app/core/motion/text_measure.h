// How a painted text measures itself in `font` with at most `maxLines` lines (0: any number). The
// painted text widgets and the texts a host widget paints in its own layout (a card's labels)
// share these rules, so both take the same room. `advances` caches the advances of `font`.
#pragma once

#include <QFont>
#include <QHash>
#include <QRect>
#include <QSize>
#include <QString>

namespace brivel {

// Layouts ask for the size of the same text many times; shaping it is the expensive part. The
// cache is emptied when it holds `limit` texts.
qreal measuredAdvance(QHash<QString, qreal>& advances, const QFont& font, const QString& text, int limit = 32);
// The box of `text` at `width` with the drawing `flags` (alignment, word wrap).
QRect measuredTextRect(QHash<QString, qreal>& advances, const QFont& font, int maxLines, const QString& text, int width, int flags,
                       int limit = 32);
QSize measuredSizeHint(QHash<QString, qreal>& advances, const QFont& font, int maxLines, const QString& text, int flags, int limit = 32);
QSize measuredMinimumSizeHint(const QFont& font, int maxLines);

}  // namespace brivel
