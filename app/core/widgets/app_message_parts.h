// Pieces shared by toasts, hints and dialogs. The outlined signs that tell a message's kind (a
// circle with an exclamation mark, a triangle with one, a circle with the letter i, a circle with
// a check) and the close and copy marks of their buttons, drawn on a 24-unit grid; and a plain
// text in an app text style. Colours are pairs read at paint time, so both follow a theme flip.
#pragma once

#include <QAbstractButton>
#include <QWidget>

#include <optional>

#include "app/core/design/app_styles.h"
#include "app/core/motion/painted_text.h"
#include "app/core/theme/adaptive_color.h"

class QPainter;

namespace brivel {

enum class ToneGlyph { circleExclamation, triangleExclamation, circleInfo, circleCheck, close, copy };

// Draws `glyph` fitted into the square `box` with a `stroke` px line.
void paintToneGlyph(QPainter& painter, ToneGlyph glyph, const QRectF& box, const QColor& color, qreal stroke = 1.5);

class ToneIcon : public QWidget {
  Q_OBJECT
 public:
  ToneIcon(ToneGlyph glyph, int size, AdaptiveColor color, qreal stroke = 1.5, QWidget* parent = nullptr);

  ToneGlyph glyph() const { return glyph_; }
  AdaptiveColor color() const { return color_; }
  QSize sizeHint() const override { return {size_, size_}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  ToneGlyph glyph_;
  int size_;
  AdaptiveColor color_;
  qreal stroke_;
};

// Plain text (never rich text: messages may come from the server), wrapping freely unless told.
class MessageText : public PaintedText {
  Q_OBJECT
 public:
  MessageText(QString text, AppTextStyle style, QWidget* parent = nullptr);

  const QString& text() const { return text_; }
  void setText(const QString& text);

 protected:
  QString displayText() const override { return text_; }

 private:
  QString text_;
};

// The buttons of toasts, snack bars and dialogs: a text button in the main text colour, a filled
// one in a button variant's colours (with an optional sign before the label), and a compact
// sign-only button. Enter and Return press a focused one, as Space does.
class MessageButton : public QAbstractButton {
  Q_OBJECT
 public:
  static MessageButton* text(const QString& label, QWidget* parent = nullptr);
  static MessageButton* filled(const QString& label, AppButtonVariant variant, std::optional<ToneGlyph> glyph = std::nullopt,
                               int glyphSize = 16, QWidget* parent = nullptr);
  static MessageButton* compact(ToneGlyph glyph, int glyphSize, const QString& toolTip, QWidget* parent = nullptr);

  const AppButtonStyle& buttonStyle() const { return style_; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  MessageButton(AppButtonStyle style, std::optional<ToneGlyph> glyph, int glyphSize, bool compact, QWidget* parent);

  AppButtonStyle style_;
  std::optional<ToneGlyph> glyph_;
  int glyphSize_;
  bool compact_;
  bool hovered_ = false;
};

}  // namespace brivel
