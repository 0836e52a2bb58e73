// A sentence that comes in word by word out of a blur: each word fades in, slides 10 px into
// place and sharpens over 700 ms, starting 90 ms after the one before it. Words flow right to
// left and wrap.
#pragma once

#include <QImage>
#include <QList>
#include <QStringList>
#include <QWidget>

#include "app/core/design/app_text_styles.h"

namespace brivel {

class MotionAnimation;

class BlurText : public QWidget {
  Q_OBJECT
 public:
  explicit BlurText(const QString& text, AppTextStyle style = AppTextStyles::size13, QWidget* parent = nullptr);

  const QStringList& words() const { return words_; }
  // The whole entrance: (words − 1) × 90 + 700 ms.
  int totalMs() const;
  // Entrance value of word i: 0 not yet there, 1 in place and sharp.
  qreal wordValue(int i) const;

  QSize sizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

  static constexpr int kWordMs = 700;
  static constexpr int kStaggerMs = 90;

 protected:
  void showEvent(QShowEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  // Top-left corner of every word for `width`.
  QList<QPointF> layoutWords(int width) const;
  QString wordWithSpace(int i) const;
  // The advance of each word with its space, measured once: the words and the font never change,
  // and layouts ask for the height at many widths (each measure shapes the word again).
  const QList<qreal>& wordAdvances() const;

  QStringList words_;
  AppTextStyle style_;
  QFont font_;
  mutable QList<qreal> wordAdvances_;
  bool played_ = false;
  MotionAnimation* clock_;
};

// A Gaussian-like blur (three box passes) of `image` with standard deviation `sigma` in
// device pixels.
QImage blurredImage(const QImage& image, qreal sigma);

}  // namespace brivel
