/*
 * Paints the rounded box behind a text field and colours the editor inside it. The frame asks its
 * look function at every paint, so the box follows the current look, while the editor's colours
 * are fixed when styleFieldEditor runs. A brightness change is noticed only at the next paint,
 * which emits themeFlipped: the moment to style the editor again.
 */
#include "app/core/widgets/field_frame.h"

#include <QPainter>
#include <QPalette>

#include "app/core/theme/app_colors.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/theme_controller.h"
#include "app/core/widgets/widget_support.h"

namespace brivel {

FieldFrame::FieldFrame(LookFn look, QWidget* parent) : QWidget(parent), look_(std::move(look)) {}

void FieldFrame::paintEvent(QPaintEvent*) {
  const int light = ThemeController::isLight() ? 1 : 0;
  if (lastLight_ >= 0 && light != lastLight_) Q_EMIT themeFlipped();
  lastLight_ = light;
  const FieldFrameLook l = look_();
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // The pen straddles the path, so the box shrinks by half the border: with border 2 and radius 8
  // the path has radius 7 and the stroke's outer edge 8, flush with the widget.
  const qreal half = l.borderWidth / 2;
  const QRectF box = QRectF(rect()).adjusted(half, half, -half, -half);
  painter.setPen(QPen(l.border.resolved(), l.borderWidth));
  painter.setBrush(l.fill.resolved());
  painter.drawRoundedRect(box, l.radius - half, l.radius - half);
}

namespace {
QString css(const QColor& c) {
  // Alpha is written as 0 to 255, which Qt style sheets accept, rather than CSS's 0 to 1.
  return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}
}  // namespace

void styleFieldEditor(QWidget* editor, AdaptiveColor text, AdaptiveColor hint, AdaptiveColor disabledText) {
  const QColor selection = AppColors::brand.withOpacity(AppStateOpacity::selection).resolved();
  // A sheet of its own overrides the application's rules for stock line edits (their frame and
  // padding) and keeps the colours of this brightness.
  editor->setStyleSheet(QStringLiteral("QLineEdit, QPlainTextEdit { background: transparent; border: none; padding: 0px;"
                                       " margin: 0px; color: %1; selection-background-color: %2; selection-color: %1; }"
                                       " QLineEdit:disabled, QPlainTextEdit:disabled { color: %3; }")
                            .arg(css(text.resolved()), css(selection), css(disabledText.resolved())));
  // The sheet sets no placeholder colour; the palette supplies it, for the disabled state too.
  QPalette p = editor->palette();
  for (const auto group : {QPalette::Active, QPalette::Inactive}) {
    p.setColor(group, QPalette::Text, text.resolved());
    p.setColor(group, QPalette::PlaceholderText, hint.resolved());
  }
  p.setColor(QPalette::Disabled, QPalette::Text, disabledText.resolved());
  p.setColor(QPalette::Disabled, QPalette::PlaceholderText, hint.resolved());
  p.setColor(QPalette::Highlight, selection);
  p.setColor(QPalette::HighlightedText, text.resolved());
  p.setColor(QPalette::Base, QColor(0, 0, 0, 0));
  editor->setPalette(p);
}

}  // namespace brivel
