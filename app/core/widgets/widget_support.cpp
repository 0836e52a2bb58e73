#include "app/core/widgets/widget_support.h"

#include <QEvent>
#include <QFocusEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

#include "app/core/motion/motion_clock.h"
#include "app/core/theme/theme_controller.h"

namespace brivel {

FocusRing* FocusRing::attach(QWidget* target, int radius, FocusRingStyle style) {
  return new FocusRing(target, radius, style);
}

FocusRing::FocusRing(QWidget* target, int radius, FocusRingStyle style)
    : QWidget(target->parentWidget()), target_(target), radius_(radius), style_(style) {
  setObjectName(QStringLiteral("focusRing"));
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
  setFocusPolicy(Qt::NoFocus);
  hide();
  target->installEventFilter(this);
  // The ring goes when its control goes.
  connect(target, &QObject::destroyed, this, &QObject::deleteLater);
}

void FocusRing::setRadius(int radius) {
  radius_ = radius;
  update();
}

int FocusRing::outset() const { return style_.gap + int(std::ceil(style_.width)); }

void FocusRing::follow() {
  if (!target_ || parentWidget() == nullptr) return;
  const int d = outset();
  setGeometry(target_->geometry().adjusted(-d, -d, d, d));
  raise();
}

void FocusRing::setShowing(bool showing) {
  showing_ = showing && target_ && target_->isVisible() && parentWidget() != nullptr;
  if (showing_) {
    follow();
    show();
  } else {
    hide();
  }
}

bool FocusRing::eventFilter(QObject* watched, QEvent* event) {
  if (watched != target_) return false;
  switch (event->type()) {
    case QEvent::FocusIn: {
      const auto reason = static_cast<QFocusEvent*>(event)->reason();
      const bool keyboard = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
                            reason == Qt::ShortcutFocusReason;
      // A window coming back keeps the ring the control had.
      if (keyboard || (reason == Qt::ActiveWindowFocusReason && showing_)) setShowing(true);
      break;
    }
    case QEvent::FocusOut:
      if (static_cast<QFocusEvent*>(event)->reason() != Qt::ActiveWindowFocusReason) setShowing(false);
      else hide();
      break;
    case QEvent::Hide:
      hide();
      break;
    case QEvent::Show:
      if (showing_ && target_->hasFocus()) setShowing(true);
      break;
    case QEvent::Move:
    case QEvent::Resize:
      if (isVisible()) follow();
      break;
    case QEvent::ParentChange:
      setParent(target_->parentWidget());
      if (showing_) setShowing(target_->hasFocus());
      break;
    case QEvent::EnabledChange:
      if (!target_->isEnabled()) setShowing(false);
      break;
    default:
      break;
  }
  return false;
}

void FocusRing::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const qreal half = style_.width / 2;
  const QRectF ring = QRectF(rect()).adjusted(half, half, -half, -half);
  const qreal r = std::min<qreal>(radius_ + outset() - half, std::min(ring.width(), ring.height()) / 2);
  painter.setPen(QPen(style_.color.resolved(), style_.width));
  painter.setBrush(Qt::NoBrush);
  painter.drawRoundedRect(ring, r, r);
}

AppText::AppText(QString text, AppTextStyle style, int maxLines, QWidget* parent)
    : PaintedText(style, parent), text_(std::move(text)), lines_(maxLines) {
  setMaxLines(maxLines);
  if (maxLines == 1) setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  textChanged();
}

void AppText::setText(const QString& text) {
  if (text == text_) return;
  text_ = text;
  textChanged();
}

void AppText::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // Set explicitly: a painter that draws through a graphics effect (a card's shadow) does not
  // take the widget's direction, and the text would align and shape left to right.
  painter.setLayoutDirection(layoutDirection());
  painter.setFont(font());
  painter.setPen(textColor());
  const QFontMetricsF metrics(font());
  // The caller's side (start by default, or centred); lines stack from the top.
  const Qt::Alignment horizontal = alignment() & Qt::AlignHorizontal_Mask ? alignment() & Qt::AlignHorizontal_Mask : Qt::AlignLeading;
  if (lines_ == 1) {
    painter.drawText(QRectF(rect()), int(horizontal | Qt::AlignVCenter) | Qt::TextSingleLine,
                     metrics.elidedText(text_, Qt::ElideRight, width()));
    return;
  }
  const Qt::Alignment align = horizontal | Qt::AlignTop;
  QTextOption option(QStyle::visualAlignment(layoutDirection(), align));
  option.setWrapMode(QTextOption::WordWrap);
  option.setTextDirection(layoutDirection());
  QTextLayout layout(text_, font());
  layout.setTextOption(option);
  layout.beginLayout();
  qreal y = 0;
  while (lines_ == 0 || layout.lineCount() < lines_) {
    QTextLine line = layout.createLine();
    if (!line.isValid()) break;
    line.setLineWidth(width());
    line.setPosition(QPointF(0, y));
    y += metrics.lineSpacing();
  }
  layout.endLayout();
  const int count = layout.lineCount();
  const bool cut = count > 0 && layout.lineAt(count - 1).textStart() + layout.lineAt(count - 1).textLength() < text_.size();
  for (int i = 0; i < count; ++i) {
    const QTextLine line = layout.lineAt(i);
    if (i == count - 1 && cut) {
      // The rest of the text, squeezed into the last line with an ellipsis at its end.
      const QString rest = text_.mid(line.textStart()).simplified();
      painter.drawText(QRectF(0, line.y(), width(), metrics.lineSpacing()), int(align) | Qt::TextSingleLine,
                       metrics.elidedText(rest, Qt::ElideRight, width()));
    } else {
      line.draw(&painter, QPointF(0, 0));
    }
  }
}

AppSpinner::AppSpinner(int size, qreal stroke, AdaptiveColor color, QWidget* parent)
    : QWidget(parent), size_(size), stroke_(stroke), color_(color), clock_(new MotionAnimation(kTurnMs, this)) {
  setFixedSize(size, size);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  clock_->setRepeating(true);
  connect(clock_, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
}

void AppSpinner::setColor(AdaptiveColor color) {
  color_ = color;
  update();
}

void AppSpinner::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  clock_->play();
}

void AppSpinner::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  clock_->stop();
}

void AppSpinner::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const qreal half = stroke_ / 2;
  const QRectF box = QRectF(rect()).adjusted(half, half, -half, -half);
  QPen pen(color_.resolved(), stroke_, Qt::SolidLine, Qt::RoundCap);
  painter.setPen(pen);
  // Qt angles are in 1/16 degree, counter-clockwise; the arc turns clockwise.
  const int start = int(-clock_->t() * 360 * 16) + 90 * 16;
  painter.drawArc(box, start, -270 * 16);
}

bool isEstimatedDark(const QColor& color) {
  auto channel = [](qreal c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
  const qreal l = 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) + 0.0722 * channel(color.blueF());
  return (l + 0.05) * (l + 0.05) <= 0.15;
}

QColor blend(const QColor& a, const QColor& b, qreal t) {
  if (t <= 0) return a;
  if (t >= 1) return b;
  auto mix = [t](qreal x, qreal y) { return x + (y - x) * t; };
  return QColor::fromRgbF(float(mix(a.redF(), b.redF())), float(mix(a.greenF(), b.greenF())),
                          float(mix(a.blueF(), b.blueF())), float(mix(a.alphaF(), b.alphaF())));
}

QColor atOpacity(QColor color, qreal opacity) {
  color.setAlphaF(float(std::clamp(color.alphaF() * opacity, 0.0, 1.0)));
  return color;
}

bool ThemeFlipGuard::flipped() {
  const int now = ThemeController::isLight() ? 1 : 0;
  const bool changed = lastLight_ >= 0 && now != lastLight_;
  lastLight_ = now;
  return changed;
}

}  // namespace brivel
