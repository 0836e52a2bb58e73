/*
 * Shows a caption over a figure and decides, from the figure's text, which of up to three stacked
 * widgets displays it. Text that parseStatValue() reads as a whole number goes to the rolling
 * counter, which writes it back through formatStatValue(). Other text goes to the sentence widget
 * if the style asked for one, else to the plain text. setValue() makes this choice anew each time
 * and keeps exactly one of them unhidden, which shownText() and isCounting() rely on.
 */
#include "app/core/widgets/app_stat_tile.h"

#include <QPainter>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

#include "app/core/motion/animated_counter.h"
#include "app/core/motion/animated_number_text.h"
#include "app/core/utils/digits.h"
#include "app/core/widgets/widget_support.h"

namespace brivel {

namespace {
constexpr QChar kArabicThousands(0x066C);
}

std::optional<qint64> parseStatValue(const QString& text) {
  QString t = toLatinDigits(text);
  t.remove(QLatin1Char(','));
  t.remove(kArabicThousands);
  if (t.isEmpty()) return std::nullopt;
  bool negative = false;
  int i = 0;
  if (t.at(0) == QLatin1Char('-') || t.at(0) == QLatin1Char('+')) {
    negative = t.at(0) == QLatin1Char('-');
    i = 1;
  }
  // A sign with no digits after it is not a number.
  if (i >= t.size()) return std::nullopt;
  // Accumulated as a negative number, so the most negative value fits too.
  qint64 value = 0;
  for (; i < t.size(); ++i) {
    const QChar c = t.at(i);
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
    const int digit = c.unicode() - '0';
    // Checks before multiplying, as signed overflow is undefined. Division truncates towards zero,
    // which makes the limit exact: after -922337203685477580 a digit 8 still fits and gives the
    // minimum, while a 9 is refused.
    if (value < (std::numeric_limits<qint64>::min() + digit) / 10) return std::nullopt;
    value = value * 10 - digit;
  }
  if (!negative) {
    // The minimum has no positive counterpart, so 9223372036854775808 is refused while the same
    // digits with a minus sign are accepted.
    if (value == std::numeric_limits<qint64>::min()) return std::nullopt;
    value = -value;
  }
  return value;
}

QString formatStatValue(qint64 value, bool grouped) {
  QString digits = QString::number(value);
  QString sign;
  if (digits.startsWith(QLatin1Char('-'))) {
    sign = QStringLiteral("-");
    // The sign is set aside while grouping; otherwise "-123456" would get a separator right after
    // the minus.
    digits.remove(0, 1);
  }
  if (grouped) {
    // Works from the right, so an insertion does not shift the places still to come: 1234567 is
    // split at 4, then at 1.
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3) digits.insert(at, kArabicThousands);
  }
  return toPersianDigits(sign + digits);
}

AppStatTile::AppStatTile(QString label, QString value, AdaptiveColor color, AppStatTileStyle style, QWidget* parent)
    : QWidget(parent), style_(style) {
  setObjectName(QStringLiteral("appStatTile"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(style_.padding);
  column->setSpacing(style_.gap);
  label_ = new AppText(std::move(label), style_.label, 1, this);
  label_->setObjectName(QStringLiteral("statLabel"));
  column->addWidget(label_);
  const AppTextStyle valueStyle = style_.value.c(color);
  plain_ = new AppText(QString(), valueStyle, 1, this);
  plain_->setObjectName(QStringLiteral("statValue"));
  column->addWidget(plain_);
  if (style_.countInText) {
    sentence_ = new AnimatedNumberText(QString(), valueStyle, this);
    sentence_->setObjectName(QStringLiteral("statSentence"));
    sentence_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    column->addWidget(sentence_);
  }
  const std::optional<qint64> number = parseStatValue(value);
  // The formatter reads `grouped_` on every call, so a later setValue() changes the grouping
  // without a new counter. Text that is no number starts the counter at 0, hidden.
  counter_ = new AnimatedCounter(double(number.value_or(0)), [this](qint64 n) { return formatStatValue(n, grouped_); },
                                 valueStyle, this);
  counter_->setObjectName(QStringLiteral("statCounter"));
  counter_->setMaxLines(1);
  counter_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  column->addWidget(counter_);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  // Needs all the figure widgets built; it picks the visible one and sets `grouped_`.
  setValue(value);
}

void AppStatTile::setValue(const QString& value) {
  const std::optional<qint64> number = parseStatValue(value);
  plain_->setVisible(!number && !sentence_);
  if (sentence_) sentence_->setVisible(!number);
  counter_->setVisible(number.has_value());
  if (!number) {
    if (sentence_) sentence_->setText(value);
    plain_->setText(value);
    return;
  }
  // Grouping follows the way the figure was written: "1,200" is shown grouped, "1200" is not. It
  // is set before the counter gets its value, so the formatter already sees it.
  grouped_ = value.contains(QLatin1Char(',')) || value.contains(kArabicThousands);
  counter_->setValue(double(*number));
  counter_->update();
  counter_->updateGeometry();
}

// True while a widget that can roll is the one in use, even when it is at rest. isHidden() is used
// because isVisible() would also be false whenever the tile's window is not on screen.
bool AppStatTile::isCounting() const { return !counter_->isHidden() || (sentence_ && !sentence_->isHidden()); }

QString AppStatTile::shownText() const {
  // Gives the figure of the moment, rounded, so during a roll this is not yet the final value.
  if (!counter_->isHidden()) return formatStatValue(qint64(std::llround(counter_->current())), grouped_);
  if (sentence_ && !sentence_->isHidden()) return sentence_->shownText();
  return plain_->text();
}

void AppStatTile::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(style_.border.resolved(), 1));
  painter.setBrush(style_.fill.resolved());
  painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), style_.radius, style_.radius);
}

}  // namespace brivel
