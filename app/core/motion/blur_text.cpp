/*
 * Splits a sentence into words once, lays them out from the right edge and paints each by its own
 * entrance value, taken from one shared clock. Words that have not begun are skipped, finished
 * ones are drawn as plain text, and those in between are drawn into an image, blurred and blended
 * in. The clock starts at the first show, and its length follows from the number of words. Size
 * hint, height and painting use the same cached advances, so the measured wrap and the painted
 * wrap agree.
 */
#include "app/core/motion/blur_text.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/core/motion/motion_clock.h"
#include "app/core/motion/motion_curves.h"
#include "app/core/theme/app_colors.h"

namespace brivel {

namespace {

// One box pass of radius r along rows (horizontal) or columns, on premultiplied ARGB.
void boxPass(QImage& image, int r, bool horizontal) {
  if (r <= 0) return;
  const int w = image.width();
  const int h = image.height();
  const int lines = horizontal ? h : w;
  const int length = horizontal ? w : h;
  // Each line is copied out first, because the results overwrite pixels that later window sums
  // still have to read.
  std::vector<QRgb> line(static_cast<size_t>(length));
  for (int l = 0; l < lines; ++l) {
    for (int i = 0; i < length; ++i) {
      line[size_t(i)] = horizontal ? reinterpret_cast<const QRgb*>(image.constScanLine(l))[i]
                                   : reinterpret_cast<const QRgb*>(image.constScanLine(i))[l];
    }
    int sum[4] = {0, 0, 0, 0};
    auto add = [&](int i, int sign) {
      // Pixels beyond the ends add nothing while the divisor stays at the full span, so the
      // outside counts as transparent. With r = 1 and an opaque line, the end pixel gets alpha (0
      // + 255 + 255) / 3 = 170.
      if (i < 0 || i >= length) return;
      const QRgb p = line[size_t(i)];
      sum[0] += sign * qAlpha(p);
      sum[1] += sign * qRed(p);
      sum[2] += sign * qGreen(p);
      sum[3] += sign * qBlue(p);
    };
    for (int i = -r; i <= r; ++i) add(i, 1);
    const int span = 2 * r + 1;
    for (int i = 0; i < length; ++i) {
      const QRgb out = qRgba(sum[1] / span, sum[2] / span, sum[3] / span, sum[0] / span);
      if (horizontal) {
        reinterpret_cast<QRgb*>(image.scanLine(l))[i] = out;
      } else {
        reinterpret_cast<QRgb*>(image.scanLine(i))[l] = out;
      }
      // Slides the window on by one pixel: with r = 2 and i = 5, pixel 3 leaves and pixel 8
      // enters. The cost per pixel therefore does not grow with the radius.
      add(i - r, -1);
      add(i + r + 1, 1);
    }
  }
}

// The words between runs of ASCII white space (tab, line feed, vertical tab, form feed, carriage
// return, space), as a regular expression's \s splits them: other spaces and the zero-width
// non-joiner stay inside a word. By hand, since the first page would otherwise start the
// regular expression engine for it.
QStringList spacedWords(const QString& text) {
  QStringList words;
  qsizetype start = -1;
  // Runs one step past the end, where a made-up space closes a word that reaches the end of the
  // text.
  for (qsizetype i = 0; i <= text.size(); ++i) {
    const char16_t c = i < text.size() ? text[i].unicode() : u' ';
    const bool space = c == u' ' || (c >= u'\t' && c <= u'\r');
    if (!space && start < 0) start = i;
    if (space && start >= 0) {
      words.append(text.mid(start, i - start));
      start = -1;
    }
  }
  return words;
}

}  // namespace

// Converts first, since boxPass() reads the pixels as 32-bit values. Three boxes of width 2r + 1
// have a joint variance of ((2r + 1)² - 1) / 4; solving that for r gives the radius below. A sigma
// of 6 gives 5.52, rounded to 6.
QImage blurredImage(const QImage& source, qreal sigma) {
  QImage image = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  if (sigma <= 0.3) return image;
  // Three boxes of this radius approximate a Gaussian of the given deviation.
  const int r = std::max(1, int(std::lround((std::sqrt(4 * sigma * sigma + 1) - 1) / 2)));
  for (int pass = 0; pass < 3; ++pass) {
    boxPass(image, r, true);
    boxPass(image, r, false);
  }
  return image;
}

BlurText::BlurText(const QString& text, AppTextStyle style, QWidget* parent)
    : QWidget(parent),
      words_(spacedWords(text)),
      style_(style),
      font_(style.font()),
      clock_(new MotionAnimation(0, this)) {
  clock_->setDuration(totalMs());
  setFont(font_);
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  connect(clock_, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
  connect(clock_, &QAbstractAnimation::finished, this, qOverload<>(&QWidget::update));
}

// Three words take 2 × 90 + 700 = 880 ms.
int BlurText::totalMs() const { return words_.isEmpty() ? 0 : int(words_.size() - 1) * kStaggerMs + kWordMs; }

qreal BlurText::wordValue(int i) const {
  if (!played_) return 0;
  // Once played, a stopped clock means the entrance is over, so every word is in place.
  if (clock_->state() == QAbstractAnimation::Stopped) return 1;
  // The clock runs linearly over the whole entrance, so this is the time in ms. With three words
  // and t = 0.5 it is 440 ms; the last word's window is 180 to 880 ms, so that word is 260 / 700
  // of the way through before easing.
  const qreal now = clock_->t() * totalMs();
  return MotionCurves::interval(now, i * kStaggerMs, i * kStaggerMs + kWordMs, MotionCurves::standard());
}

QString BlurText::wordWithSpace(int i) const {
  return i + 1 < words_.size() ? words_[i] + QLatin1Char(' ') : words_[i];
}

const QList<qreal>& BlurText::wordAdvances() const {
  // An empty cache differs in size from the words, which triggers the one measurement; without
  // words both are empty and there is nothing to measure.
  if (wordAdvances_.size() != words_.size()) {
    const QFontMetricsF metrics(font_);
    wordAdvances_.clear();
    for (int i = 0; i < words_.size(); ++i) wordAdvances_.append(metrics.horizontalAdvance(wordWithSpace(i)));
  }
  return wordAdvances_;
}

QList<QPointF> BlurText::layoutWords(int width) const {
  const QFontMetricsF metrics(font_);
  const QList<qreal>& advances = wordAdvances();
  QList<QPointF> places;
  qreal used = 0;
  qreal top = 0;
  for (int i = 0; i < words_.size(); ++i) {
    const qreal advance = advances[i];
    // The first word of a line is placed even if it is wider than the line, so no line stays
    // empty. At width 100 with advances 60 and 50, the first word sits at x = 40 and the second
    // wraps to x = 50 one line down.
    if (used > 0 && used + advance > width) {
      used = 0;
      top += metrics.lineSpacing();
    }
    // Right to left: the first word of a line sits at the right edge.
    places.append(QPointF(width - used - advance, top));
    used += advance;
  }
  return places;
}

QSize BlurText::sizeHint() const {
  const QFontMetricsF metrics(font_);
  qreal width = 0;
  for (const qreal advance : wordAdvances()) width += advance;
  return {int(std::ceil(width)), int(std::ceil(metrics.lineSpacing()))};
}

int BlurText::heightForWidth(int width) const {
  const auto places = layoutWords(width);
  const QFontMetricsF metrics(font_);
  // Without words the height is still one line.
  return int(std::ceil((places.isEmpty() ? 0 : places.last().y()) + metrics.lineSpacing()));
}

void BlurText::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Showing the widget again later does not replay the entrance.
  if (played_) return;
  played_ = true;
  if (totalMs() > 0) clock_->play();
}

void BlurText::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setFont(font_);
  const QColor color = style_.color.value_or(AppColors::textPrimary).resolved();
  const QFontMetricsF metrics(font_);
  const auto places = layoutWords(width());
  const qreal dpr = devicePixelRatioF();
  for (int i = 0; i < words_.size(); ++i) {
    const qreal v = wordValue(i);
    if (v <= 0) continue;
    const QPointF at = places[i] + QPointF(10 * (1 - v), 0);
    const QString word = wordWithSpace(i);
    const QRectF box(at, QSizeF(wordAdvances()[i], metrics.lineSpacing()));
    if (v >= 1) {
      painter.setOpacity(1);
      painter.setPen(color);
      painter.drawText(box, int(Qt::AlignRight | Qt::AlignVCenter), word);
      continue;
    }
    // The blur shrinks as the word arrives, and the margin of three deviations leaves room for its
    // spread: at v = 0.5 sigma is 3 and the pad 9 px on each side.
    const qreal sigma = 6 * (1 - v);
    const int pad = int(std::ceil(3 * sigma));
    QImage image((box.size().toSize() + QSize(2 * pad, 2 * pad)) * dpr, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    {
      // This painter has its own block so that it is done with the image before the blur reads it.
      QPainter p(&image);
      p.setFont(font_);
      p.setPen(color);
      p.drawText(QRectF(QPointF(pad, pad), box.size()), int(Qt::AlignRight | Qt::AlignVCenter), word);
    }
    // The image is in device pixels, so the deviation is scaled from logical pixels by the same
    // ratio.
    QImage soft = blurredImage(image, sigma * dpr);
    soft.setDevicePixelRatio(dpr);
    painter.setOpacity(v);
    painter.drawImage(at - QPointF(pad, pad), soft);
  }
}

}  // namespace brivel
