/*
 * Draws small line glyphs and provides the icon, text and button widgets that go with them.
 * ToneIcon and MessageButton both draw through paintToneGlyph and resolve their colours at paint
 * time rather than storing them. The button factories differ only in the style, glyph and mode
 * they hand to one constructor; sizeHint and paintEvent then read those same fields, so the space
 * asked for matches what is drawn.
 */
#include "app/core/widgets/app_message_parts.h"

#include <QEnterEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <utility>

#include "app/core/theme/app_colors.h"
#include "app/core/theme/app_theme.h"

namespace brivel {

// Glyph points lie on a grid of 24 units scaled by the box's width alone, so the box should be
// square: in one 48 wide, (12, 7.5) is 24 right and 15 down from its corner. The stroke is not
// scaled with the box. The caller's painter state is restored at the end.
void paintToneGlyph(QPainter& painter, ToneGlyph glyph, const QRectF& box, const QColor& color, qreal stroke) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  const qreal unit = box.width() / 24.0;
  auto at = [&](qreal x, qreal y) { return QPointF(box.left() + x * unit, box.top() + y * unit); };
  QPen pen(color, stroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  // A dot sits on the stroke's own width, a little heavier so it reads at 16 to 20 px.
  auto dot = [&](qreal x, qreal y) {
    // The nested save brings the stroke pen back afterwards, which circleInfo needs because it
    // draws its line after the dot. A stroke of 2 gives a radius of 1.5, so a dot 3 wide.
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    const qreal r = stroke * 0.75;
    painter.drawEllipse(at(x, y), r, r);
    painter.restore();
  };
  auto circle = [&] { painter.drawEllipse(at(12, 12), 9.5 * unit, 9.5 * unit); };

  switch (glyph) {
    case ToneGlyph::circleExclamation:
      circle();
      painter.drawLine(at(12, 7.5), at(12, 13));
      dot(12, 16.5);
      break;
    case ToneGlyph::triangleExclamation: {
      QPainterPath triangle(at(12, 3.5));
      triangle.lineTo(at(21.5, 20));
      triangle.lineTo(at(2.5, 20));
      triangle.closeSubpath();
      painter.drawPath(triangle);
      painter.drawLine(at(12, 9.5), at(12, 14));
      dot(12, 17);
      break;
    }
    case ToneGlyph::circleInfo:
      circle();
      dot(12, 7.5);
      painter.drawLine(at(12, 11), at(12, 16.5));
      break;
    case ToneGlyph::circleCheck: {
      circle();
      QPainterPath check(at(7.5, 12.5));
      check.lineTo(at(10.5, 15.5));
      check.lineTo(at(16.5, 9));
      painter.drawPath(check);
      break;
    }
    case ToneGlyph::close:
      painter.drawLine(at(6, 6), at(18, 18));
      painter.drawLine(at(18, 6), at(6, 18));
      break;
    case ToneGlyph::copy: {
      QPainterPath front;
      front.addRoundedRect(QRectF(at(8.5, 8), at(20, 21)), 2 * unit, 2 * unit);
      painter.drawPath(front);
      // The rear sheet is an open path along its left and top sides only. It stays clear of the
      // front sheet, so no lines cross.
      QPainterPath back(at(4.5, 16.5));
      back.lineTo(at(4.5, 5));
      back.quadTo(at(4.5, 3.5), at(6, 3.5));
      back.lineTo(at(15.5, 3.5));
      painter.drawPath(back);
      break;
    }
  }
  painter.restore();
}

ToneIcon::ToneIcon(ToneGlyph glyph, int size, AdaptiveColor color, qreal stroke, QWidget* parent)
    : QWidget(parent), glyph_(glyph), size_(size), color_(color), stroke_(stroke) {
  setFixedSize(size, size);
  // Clicks pass through to the widget beneath, so an icon placed on a clickable parent does not
  // block it.
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ToneIcon::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paintToneGlyph(painter, glyph_, QRectF(rect()), color_.resolved(), stroke_);
}

MessageText::MessageText(QString text, AppTextStyle style, QWidget* parent)
    : PaintedText(style, parent), text_(std::move(text)) {
  // text_ is set only after the PaintedText constructor has run, so the base is told about the
  // first text here.
  textChanged();
}

void MessageText::setText(const QString& text) {
  if (text == text_) return;
  text_ = text;
  textChanged();
}

// A compact button needs a glyph, because paintEvent dereferences glyph_ unchecked in that mode.
MessageButton::MessageButton(AppButtonStyle style, std::optional<ToneGlyph> glyph, int glyphSize, bool compact, QWidget* parent)
    : QAbstractButton(parent), style_(style), glyph_(glyph), glyphSize_(glyphSize), compact_(compact) {
  setFont(style_.text.font());
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

MessageButton* MessageButton::text(const QString& label, QWidget* parent) {
  AppButtonStyle s;
  s.height = 32;
  s.sidePadding = AppSpacing::md;
  s.radius = AppRadius::sm;
  // With no fill, paintEvent skips the background, and only the hover or press layer appears
  // behind the label.
  s.fill.reset();
  s.content = AppColors::textPrimary;
  s.text = AppTextStyles::size13.c(AppColors::textPrimary);
  auto* button = new MessageButton(s, std::nullopt, 0, false, parent);
  button->setText(label);
  return button;
}

MessageButton* MessageButton::filled(const QString& label, AppButtonVariant variant, std::optional<ToneGlyph> glyph, int glyphSize,
                                     QWidget* parent) {
  auto* button = new MessageButton(AppButtonStyle::of(variant), glyph, glyphSize, false, parent);
  button->setText(label);
  return button;
}

MessageButton* MessageButton::compact(ToneGlyph glyph, int glyphSize, const QString& toolTip, QWidget* parent) {
  AppButtonStyle s;
  s.height = 32;
  s.sidePadding = 0;
  s.radius = AppRadius::fit(32);
  s.fill.reset();
  s.content = AppColors::textSecondary;
  auto* button = new MessageButton(s, glyph, glyphSize, true, parent);
  button->setToolTip(toolTip);
  // The button carries no label, so the tool tip also serves as its name for assistive tools.
  button->setAccessibleName(toolTip);
  return button;
}

// Adds up the same parts that paintEvent lays out: side padding 12, label 40, glyph 16 and gap 8
// make 24 + 40 + 24 = 88. The lower bound keeps a button with a very short label at least as wide
// as it is high.
QSize MessageButton::sizeHint() const {
  if (compact_) return {style_.height, style_.height};
  int width = 2 * style_.sidePadding + QFontMetrics(font()).horizontalAdvance(text());
  if (glyph_) width += glyphSize_ + style_.gap;
  return {std::max(width, style_.height), style_.height};
}

void MessageButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  // Caps the radius at half the box: a height of 32 leaves a box of 31, so anything above 15.5
  // gives fully round ends.
  const qreal radius = std::min<qreal>(style_.radius, box.height() / 2);
  // Set before the first shape, so it fades the fill, border, glyph and label alike.
  if (!isEnabled()) painter.setOpacity(style_.disabledOpacity);
  if (style_.fill) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(style_.fill->resolved());
    painter.drawRoundedRect(box, radius, radius);
  }
  const QColor content = style_.content.resolved();
  // The state layer: the content colour, faint on hover, stronger while pressed.
  if (isEnabled() && (hovered_ || isDown())) {
    QColor layer = content;
    layer.setAlphaF(isDown() ? AppStateOpacity::focus : AppStateOpacity::hover * 2);
    painter.setPen(Qt::NoPen);
    painter.setBrush(layer);
    painter.drawRoundedRect(box, radius, radius);
  }
  if (style_.border) {
    painter.setPen(QPen(style_.border->resolved(), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(box, radius, radius);
  }
  if (hasFocus()) {
    painter.setPen(QPen(AppColors::brand.resolved(), 2));
    painter.setBrush(Qt::NoBrush);
    // A 2 px pen centred 1 px inside the edge stays wholly within the widget, where it is not
    // clipped.
    const QRectF ring = QRectF(rect()).adjusted(1, 1, -1, -1);
    painter.drawRoundedRect(ring, radius - 1, radius - 1);
  }

  if (compact_) {
    const QRectF sign((width() - glyphSize_) / 2.0, (height() - glyphSize_) / 2.0, glyphSize_, glyphSize_);
    paintToneGlyph(painter, *glyph_, sign, content);
    return;
  }
  // Sign, gap, label: a centred row that starts on the reading side.
  const QFontMetrics metrics(font());
  const int labelWidth = metrics.horizontalAdvance(text());
  const int rowWidth = labelWidth + (glyph_ ? glyphSize_ + style_.gap : 0);
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  // x is the row's left end in both directions. For a width of 120, label 50, glyph 16 and gap 8
  // the row is 74 wide and starts at 23: left-to-right puts the glyph at 23 and the label at 47,
  // right-to-left the label at 23 and the glyph at 81.
  int x = (width() - rowWidth) / 2;
  QRect labelRect(x, 0, labelWidth, height());
  if (glyph_) {
    QRectF sign(rtl ? x + rowWidth - glyphSize_ : x, (height() - glyphSize_) / 2.0, glyphSize_, glyphSize_);
    paintToneGlyph(painter, *glyph_, sign, content);
    labelRect.moveLeft(rtl ? x : x + glyphSize_ + style_.gap);
  }
  painter.setPen(content);
  painter.setFont(font());
  painter.drawText(labelRect, Qt::AlignCenter | Qt::TextSingleLine, text());
}

void MessageButton::keyPressEvent(QKeyEvent* event) {
  // Adds Return and Enter to the Space key that QAbstractButton handles itself. Repeats go to the
  // base class, so holding the key does not click again from here. The event is accepted before
  // click(), and nothing is touched after it, since a connected slot may do away with the button.
  if (!event->isAutoRepeat() && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
    event->accept();
    click();
    return;
  }
  QAbstractButton::keyPressEvent(event);
}

void MessageButton::enterEvent(QEnterEvent* event) {
  // paintEvent reads this flag for the hover layer, so each change needs its own repaint.
  hovered_ = true;
  update();
  QAbstractButton::enterEvent(event);
}

void MessageButton::leaveEvent(QEvent* event) {
  hovered_ = false;
  update();
  QAbstractButton::leaveEvent(event);
}

}  // namespace brivel
