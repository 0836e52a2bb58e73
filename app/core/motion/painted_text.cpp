#include "app/core/motion/painted_text.h"

#include <cmath>

#include <QCache>
#include <QFontMetrics>
#include <QPainter>
#include <QStyle>
#include <QTextLayout>

#include <algorithm>

#include "app/core/motion/text_measure.h"
#include "app/core/theme/app_colors.h"
#include "app/core/utils/digits.h"

namespace brivel {

PaintedText::PaintedText(AppTextStyle style, QWidget* parent)
    : QWidget(parent), style_(style), font_(style.font()) {
  setFont(font_);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void PaintedText::setTextStyle(const AppTextStyle& style) {
  style_ = style;
  font_ = style.font();
  advances_.clear();
  setFont(font_);
  textChanged();
}

void PaintedText::setAlignment(Qt::Alignment alignment) {
  alignment_ = alignment;
  update();
}

void PaintedText::setMaxLines(int maxLines) {
  maxLines_ = std::max(0, maxLines);
  QSizePolicy policy = sizePolicy();
  policy.setHeightForWidth(hasHeightForWidth());
  setSizePolicy(policy);
  textChanged();
}

int PaintedText::flags() const { return int(alignment_) | (maxLines_ == 1 ? 0 : int(Qt::TextWordWrap)); }

QColor PaintedText::textColor() const { return style_.color.value_or(AppColors::textPrimary).resolved(); }

namespace {

// Room a wrapping layout wants beyond a line's advance before it keeps the line whole: a pixel,
// and the overhang of a glyph past its advance at the line's end.
qreal wrapSlack(const QFont& font) { return 1 - std::min<qreal>(0, QFontMetricsF(font).minRightBearing()); }

}  // namespace

qreal measuredAdvance(QHash<QString, qreal>& advances, const QFont& font, const QString& text, int limit) {
  if (const auto known = advances.constFind(text); known != advances.constEnd()) return *known;
  // Texts that change all the time (counters, typed text) must not make it grow without bound.
  if (advances.size() >= limit) advances.clear();
  return advances[text] = QFontMetricsF(font).horizontalAdvance(text);
}

QRect measuredTextRect(QHash<QString, qreal>& advances, const QFont& font, int maxLines, const QString& text, int width, int flags,
                       int limit) {
  const QFontMetrics metrics(font);
  if (maxLines == 1) return {0, 0, int(std::ceil(measuredAdvance(advances, font, text, limit))), metrics.height()};
  // One line that fits stays one line, as it is painted (integer metrics would wrap it).
  const qreal wanted = measuredAdvance(advances, font, text, limit) + wrapSlack(font);
  if (!text.contains(QLatin1Char('\n')) && wanted <= width) return {0, 0, int(std::ceil(wanted)), metrics.height()};
  QRect box = metrics.boundingRect(QRect(0, 0, std::max(1, width), 100000), flags, text);
  if (maxLines > 1) box.setHeight(std::min(box.height(), maxLines * metrics.lineSpacing()));
  return box;
}

QSize measuredSizeHint(QHash<QString, qreal>& advances, const QFont& font, int maxLines, const QString& text, int flags, int limit) {
  // Painting lays text out with fractional advances: rounding the width down would cut or wrap
  // a text that was given exactly the width it asked for.
  int widest = 0;
  const qreal slack = maxLines == 1 ? 0 : wrapSlack(font);
  for (const auto& line : text.split(QLatin1Char('\n'))) widest = std::max(widest, int(std::ceil(measuredAdvance(advances, font, line, limit) + slack)));
  return {widest, measuredTextRect(advances, font, maxLines, text, widest, flags, limit).height()};
}

QSize measuredMinimumSizeHint(const QFont& font, int maxLines) {
  const QFontMetrics metrics(font);
  if (maxLines != 1) return {0, metrics.height()};
  // Asked for by every layout pass of every one-line text: the ellipsis is shaped once per font.
  thread_local QHash<QFont, int> ellipses;
  if (const auto known = ellipses.constFind(font); known != ellipses.constEnd()) return {*known, metrics.height()};
  if (ellipses.size() >= 64) ellipses.clear();
  return {*ellipses.insert(font, metrics.horizontalAdvance(QStringLiteral("…"))), metrics.height()};
}

namespace {

struct LineKey {
  QString text;
  QFont font;
  int extra;  // the direction, or the width elided to
  bool operator==(const LineKey& other) const { return extra == other.extra && text == other.text && font == other.font; }
};

size_t qHash(const LineKey& key, size_t seed = 0) { return qHashMulti(seed, key.text, key.font, key.extra); }

// Enough for every text of a few screens of cards; painted on the interface's thread, but a
// picture drawn elsewhere gets a cache of its own.
constexpr int kKeptLines = 1024;

// What QPainter::drawText changes in a text before laying it out as one line (tabs, breaks,
// length variants): such texts are left to it.
bool drawnAsGiven(const QString& text) {
  for (const QChar c : text)
    if (c == u'\n' || c == u'\r' || c == u'\t' || c == QChar(0x9c) || c == QChar::LineSeparator) return false;
  return true;
}

// `text` laid out as one line in `font` and `direction`, as drawTextLine draws it; kept, so that
// a text measured by its line and then drawn is shaped once. Null when the cache cannot hold it.
const QTextLayout* keptLine(const QString& text, const QFont& font, Qt::LayoutDirection direction) {
  thread_local QCache<LineKey, QTextLayout> lines(kKeptLines);
  LineKey key{text, font, int(direction)};
  if (QTextLayout* layout = lines.object(key)) return layout;
  auto* layout = new QTextLayout(text, key.font);
  // As drawText sets its layout up: the direction of the painter, the alignment done here.
  QTextOption option;
  option.setTextDirection(direction);
  option.setAlignment(Qt::AlignLeft);
  layout->setTextOption(option);
  layout->setCacheEnabled(true);
  layout->beginLayout();
  QTextLine line = layout->createLine();
  line.setLineWidth(0x01000000);
  line.setPosition(QPointF(0, 0));
  layout->endLayout();
  return lines.insert(key, layout) ? layout : nullptr;
}

// A one-line text whose advance its kept line gives as the font's metrics would: no blanks at its
// ends (a line leaves trailing ones out of its width), nothing drawText would change.
bool measuredByItsLine(const QString& text) {
  return !text.isEmpty() && !text.front().isSpace() && !text.back().isSpace() && drawnAsGiven(text);
}

}  // namespace

void drawTextLine(QPainter& painter, const QRectF& box, int flags, const QString& text) {
  if (text.isEmpty() || painter.pen().style() == Qt::NoPen) return;
  if (!drawnAsGiven(text) || (flags & (Qt::TextWordWrap | Qt::TextWrapAnywhere | Qt::TextJustificationForced | Qt::AlignJustify |
                                       Qt::TextShowMnemonic | Qt::TextHideMnemonic | Qt::TextExpandTabs))) {
    painter.drawText(box, flags, text);
    return;
  }
  // The painter's font is the one drawText lays out with (resolved against the device).
  const QTextLayout* layout = keptLine(text, painter.font(), painter.layoutDirection());
  if (!layout) {
    painter.drawText(box, flags, text);
    return;
  }
  const QTextLine line = layout->lineAt(0);
  const qreal height = line.ascent() + line.descent();
  const Qt::Alignment align = QStyle::visualAlignment(painter.layoutDirection(), Qt::Alignment(flags));
  qreal y = 0;
  if (align & Qt::AlignBottom)
    y = box.height() - height;
  else if (align & Qt::AlignVCenter)
    y = (box.height() - height) / 2;
  const auto offset = [&](qreal width) {
    if (align & Qt::AlignRight) return box.width() - width;
    if (align & Qt::AlignHCenter) return (box.width() - width) / 2;
    return qreal(0);
  };
  // Clipped to the box only when the text's bounds leave it, and placed by its advance.
  const bool clip = !(flags & Qt::TextDontClip) && !box.contains(QRectF(box.x() + offset(line.naturalTextWidth()), box.y() + y, line.naturalTextWidth(), height));
  if (clip) {
    painter.save();
    painter.setClipRect(box, Qt::IntersectClip);
  }
  line.draw(&painter, QPointF(box.x() + offset(line.horizontalAdvance()), box.y() + y));
  if (clip) painter.restore();
}

QString elidedTextLine(const QFont& font, const QString& text, int width) {
  thread_local QCache<LineKey, QString> elided(kKeptLines);
  const LineKey key{text, font, width};
  if (const QString* known = elided.object(key)) return *known;
  auto* shown = new QString(QFontMetrics(font).elidedText(text, Qt::ElideRight, width));
  const QString result = *shown;
  elided.insert(key, shown);
  return result;
}

qreal PaintedText::advance(const QString& text) const { return measuredAdvance(advances_, font_, text); }

QRect PaintedText::textRect(const QString& text, int width) const { return measuredTextRect(advances_, font_, maxLines_, text, width, flags()); }

QSize PaintedText::sizeHint() const {
  const QString text = paintedText();
  // One line is measured by the line it is drawn from: shaped once for both (a recycled card's
  // price is a new text each time).
  if (const qreal advance = lineAdvance(text); advance >= 0) return {int(std::ceil(advance)), QFontMetrics(font_).height()};
  return measuredSizeHint(advances_, font_, maxLines_, text, flags());
}

qreal PaintedText::lineAdvance(const QString& text) const {
  if (maxLines_ != 1 || !measuredByItsLine(text)) return -1;
  const QTextLayout* layout = keptLine(text, font_, layoutDirection());
  return layout ? layout->lineAt(0).horizontalAdvance() : -1;
}

QSize PaintedText::minimumSizeHint() const { return measuredMinimumSizeHint(font_, maxLines_); }

int PaintedText::heightForWidth(int width) const { return textRect(paintedText(), width).height(); }

QString PaintedText::paintedText() const { return displayDigits(displayText()); }

void PaintedText::textChanged() {
  const QSize hint = sizeHint();
  if (hint != lastHint_) {
    lastHint_ = hint;
    updateGeometry();
  }
  update();
}

void PaintedText::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // Set explicitly: a painter that draws through a graphics effect does not take the widget's
  // direction, and a leading alignment would fall on the left.
  painter.setLayoutDirection(layoutDirection());
  painter.setFont(font_);
  painter.setPen(textColor());
  const QString text = paintedText();
  if (maxLines_ == 1) {
    // What fits is drawn whole (as eliding it would give it back), from the line it was measured by.
    const qreal advance = lineAdvance(text);
    drawTextLine(painter, QRectF(rect()), flags(), advance >= 0 && advance <= width() ? text : elidedTextLine(font_, text, width()));
    return;
  }
  QRect area = rect();
  if (maxLines_ > 1) area.setHeight(std::min(area.height(), maxLines_ * QFontMetrics(font_).lineSpacing()));
  painter.setClipRect(area);
  painter.drawText(area, flags(), text);
}

}  // namespace brivel
