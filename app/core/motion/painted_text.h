// Text that a motion component paints itself, in an app text style, reading its colour at
// paint time so it follows a theme flip. maxLines 0 wraps freely; 1 keeps one line and cuts it
// with an ellipsis; more wrap and are cut at that many lines.
#pragma once

#include <QHash>
#include <QWidget>

#include "app/core/design/app_text_styles.h"

namespace brivel {

class PaintedText : public QWidget {
  Q_OBJECT
 public:
  explicit PaintedText(AppTextStyle style, QWidget* parent = nullptr);

  void setTextStyle(const AppTextStyle& style);
  const AppTextStyle& textStyle() const { return style_; }
  void setAlignment(Qt::Alignment alignment);
  Qt::Alignment alignment() const { return alignment_; }
  void setMaxLines(int maxLines);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  bool hasHeightForWidth() const override { return maxLines_ != 1; }
  int heightForWidth(int width) const override;
  // The text as painted and measured: displayText() in the digits of displayDigits().
  QString paintedText() const;

 protected:
  virtual QString displayText() const = 0;
  // Call when displayText() may have changed.
  void textChanged();
  QColor textColor() const;
  QRect textRect(const QString& text, int width) const;
  void paintEvent(QPaintEvent* event) override;
  // Layouts ask for the size of the same text many times; shaping it is the expensive part.
  qreal advance(const QString& text) const;
  // A one-line text's advance from the kept line it is drawn from; -1 when it is measured otherwise.
  qreal lineAdvance(const QString& text) const;

 private:
  int flags() const;

  AppTextStyle style_;
  QFont font_;
  Qt::Alignment alignment_ = Qt::AlignLeading | Qt::AlignVCenter;
  int maxLines_ = 0;
  QSize lastHint_;
  mutable QHash<QString, qreal> advances_;  // of font_
};

}  // namespace brivel
