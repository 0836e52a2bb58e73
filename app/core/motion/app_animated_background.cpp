/*
 * Paints one of several moving backdrops behind a content widget. Each tick turns elapsed time
 * into progress_, the fraction of the current cycle, and the paint methods derive every position
 * and opacity from it, so no per-star state is updated between frames. Scattered stars come from
 * generators with fixed seeds, which puts them in the same places at each repaint. The ticker runs
 * only while the widget is shown, the application is active and reduced motion is off; sync()
 * applies that rule whenever one of the three changes. The galaxy keeps its motionless layer in a
 * pixmap and draws only the arms and a passing streak anew.
 */
#include "app/core/motion/app_animated_background.h"

#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "app/core/motion/motion_clock.h"
#include "app/core/motion/motion_random.h"
#include "app/core/theme/theme_controller.h"

namespace brivel {

namespace {

constexpr QRgb kStarColor = 0xFFF1F4F8;
constexpr qreal kPi = std::numbers::pi;

// Background stars are placed by x and y, as fractions of the widget; arm stars by r and angle
// around the galaxy's centre. The speed and twinkle of an arm star count whole turns per cycle, so
// they are integers: a fraction would make the star jump when the cycle wraps.
struct GalaxyStar {
  qreal x = 0;
  qreal y = 0;
  qreal r = 0;
  qreal angle = 0;
  int speed = 1;
  qreal size = 1;
  qreal alpha = 1;
  int twinkle = 1;
  qreal phase = 0;
};

struct GalaxyField {
  QList<GalaxyStar> background;
  QList<GalaxyStar> arms;

  static const GalaxyField& instance() {
    // Built on first use and shared by every galaxy backdrop, since it holds no sizes or theme
    // colours.
    static const GalaxyField field = build();
    return field;
  }

  static GalaxyField build() {
    GalaxyField field;
    // The look depends on the seed and on the order of the draws; adding or moving one changes the
    // stars that follow.
    MotionRandom back(7);
    for (int i = 0; i < 90; ++i) {
      GalaxyStar s;
      s.x = back.nextDouble();
      s.y = back.nextDouble();
      s.size = back.nextDouble() * 1.1 + 0.5;
      s.alpha = back.nextDouble() * 0.45 + 0.15;
      s.twinkle = back.nextInt(18) + 6;
      s.phase = back.nextDouble() * 2 * kPi;
      field.background.append(s);
    }
    MotionRandom arms(11);
    for (int i = 0; i < 220; ++i) {
      GalaxyStar s;
      const qreal a = arms.nextDouble();
      // The exponent below 1 pushes stars outwards: a draw of 0.5 lands at about 0.62. The radius
      // stays between 0.06 and 1.
      s.r = 0.06 + 0.94 * std::pow(a, 0.75);
      const qreal f1 = arms.nextDouble();
      const qreal f2 = arms.nextDouble();
      const qreal f3 = arms.nextDouble();
      // The sum of three draws, brought to the range -1 to 1, gathers around 0, which makes the
      // arms dense along their middle.
      const qreal gauss = (f1 + f2 + f3 - 1.5) / 1.5;
      // Odd stars go to the opposite arm. The 4.2 * r term winds the arm into a spiral, and the
      // scatter grows from 0.28 radians at the rim to about 0.5 near the centre.
      s.angle = (i % 2 == 1 ? kPi : 0) + 4.2 * s.r + gauss * (0.28 + 0.25 * (1 - s.r));
      s.speed = s.r >= 0.35 ? 1 : 2;
      s.size = arms.nextDouble() * (s.r < 0.3 ? 1.4 : 1.0) + 0.45;
      s.alpha = (arms.nextDouble() * 0.55 + 0.25) * (1.1 - 0.6 * s.r);
      s.twinkle = arms.nextInt(30) + 10;
      s.phase = arms.nextDouble() * 2 * kPi;
      field.arms.append(s);
    }
    return field;
  }
};

// Scales the colour's own alpha instead of replacing it: a colour at 0.5 faded to 0.24 ends at
// 0.12.
QColor faded(QColor color, qreal opacity) {
  color.setAlphaF(std::clamp(opacity, 0.0, 1.0) * color.alphaF());
  return color;
}

QColor lerp(const QColor& a, const QColor& b, qreal t) {
  auto mix = [t](int x, int y) { return int(std::lround(x + (y - x) * t)); };
  return QColor(mix(a.red(), b.red()), mix(a.green(), b.green()), mix(a.blue(), b.blue()), mix(a.alpha(), b.alpha()));
}

void fillDisc(QPainter& painter, const QPointF& centre, qreal radius, const QColor& color) {
  painter.setPen(Qt::NoPen);
  painter.setBrush(color);
  painter.drawEllipse(centre, radius, radius);
}

}  // namespace

AppAnimatedBackground::AppAnimatedBackground(AppMotionBackgroundKind kind, QList<AdaptiveColor> colors,
                                             QWidget* content, QWidget* parent)
    : QWidget(parent), kind_(kind), colors_(std::move(colors)), ticker_(new MotionTicker(frameInterval(kind), this)) {
  // color() takes the index modulo the list size, so the list must never be empty.
  if (colors_.isEmpty()) colors_.append(AdaptiveColor::fixed(kStarColor));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  if (content != nullptr) layout->addWidget(content);
  connect(ticker_, &MotionTicker::tick, this, &AppAnimatedBackground::onTick);
  connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, &AppAnimatedBackground::applicationStateChanged);
  connect(&MotionClock::instance(), &MotionClock::reduceMotionChanged, this, &AppAnimatedBackground::sync);
}

std::chrono::milliseconds AppAnimatedBackground::frameInterval(AppMotionBackgroundKind kind) {
  // The large soft blobs make do with about 15 frames a second; the other kinds get about 30.
  const bool blobs = kind == AppMotionBackgroundKind::aurora || kind == AppMotionBackgroundKind::mesh;
  return std::chrono::milliseconds(blobs ? 66 : 33);
}

std::chrono::seconds AppAnimatedBackground::cycle(AppMotionBackgroundKind kind) {
  return std::chrono::seconds(kind == AppMotionBackgroundKind::galaxy ? 160 : 24);
}

bool AppAnimatedBackground::isRunning() const { return ticker_->isRunning(); }

void AppAnimatedBackground::applicationStateChanged(Qt::ApplicationState state) {
  resumed_ = state == Qt::ApplicationActive;
  sync();
}

void AppAnimatedBackground::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  shown_ = true;
  sync();
}

void AppAnimatedBackground::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  shown_ = false;
  sync();
}

void AppAnimatedBackground::sync() {
  // Stopping leaves progress_ as it is, so a paused backdrop still paints its last frame.
  if (MotionClock::instance().reduceMotion() || !resumed_ || !shown_) {
    ticker_->stop();
  } else {
    ticker_->start();
  }
}

void AppAnimatedBackground::onTick() {
  const auto cycleUs = std::chrono::duration_cast<std::chrono::microseconds>(cycle(kind_)).count();
  // The remainder is taken on whole microseconds, before any rounding: 30 s into a 24 s cycle
  // leaves 6 s, a progress of 0.25.
  progress_ = qreal(ticker_->elapsed().count() % cycleUs) / qreal(cycleUs);
  update(exposedRegion());
}

QRegion AppAnimatedBackground::exposedRegion() const {
  // A frame repaints what shows the backdrop: what lies under an opaque part of the content
  // (one that paints every pixel of its rect, or of its mask) would repaint that part for
  // nothing. The transparent parts above the backdrop repaint with it, as they must.
  QRegion exposed(rect());
  QList<QWidget*> pending = findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
  while (!pending.isEmpty()) {
    QWidget* w = pending.takeLast();
    if (!w->isVisible()) continue;
    if (w->testAttribute(Qt::WA_OpaquePaintEvent)) {
      // The mask and rect are in the child's own coordinates and have to be moved into this
      // widget's before subtracting.
      const QRegion own = w->mask().isEmpty() ? QRegion(w->rect()) : w->mask();
      exposed -= own.translated(w->mapTo(this, QPoint(0, 0)));
      // The children of an opaque widget lie inside the area just removed, so they need no visit.
      continue;
    }
    // A see-through widget removes nothing itself, but opaque ones may be nested in it.
    pending += w->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
  }
  return exposed;
}

QColor AppAnimatedBackground::color(int i) const { return colors_.at(i % colors_.size()).resolved(); }

void AppAnimatedBackground::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // One full turn per cycle; a sine of a whole multiple of phi therefore ends where it began.
  const qreal phi = 2 * kPi * progress_;
  switch (kind_) {
    case AppMotionBackgroundKind::aurora:
    case AppMotionBackgroundKind::mesh:
      paintBlobs(painter, phi);
      break;
    case AppMotionBackgroundKind::stars:
      paintStars(painter, phi);
      break;
    case AppMotionBackgroundKind::sonar:
      paintSonar(painter);
      break;
    case AppMotionBackgroundKind::dotWave:
      paintDotWave(painter, phi);
      break;
    case AppMotionBackgroundKind::galaxy:
      paintGalaxy(painter, phi);
      break;
  }
}

void AppAnimatedBackground::paintBlobs(QPainter& painter, qreal phi) {
  const qreal w = width();
  const qreal h = height();
  const qreal longer = std::max(w, h);
  const bool aurora = kind_ == AppMotionBackgroundKind::aurora;
  for (int i = 0; i < 3; ++i) {
    const QColor c = color(i);
    const qreal a = 2.1 * i + phi;
    // The centres stay within 0.1 to 0.9 of the width and 0 to 0.7 of the height. The factors that
    // depend on i give each blob a path of its own.
    const QPointF centre((0.5 + 0.4 * std::sin((i + 1) * a / 2)) * w, (0.35 + 0.35 * std::cos(0.8 * a + i)) * h);
    const qreal radius = longer * (aurora ? 0.55 : 0.7);
    QRadialGradient blob(centre, radius);
    blob.setColorAt(0, faded(c, kind_ == AppMotionBackgroundKind::mesh ? 0.13 : 0.24));
    blob.setColorAt(1, faded(c, 0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(blob);
    painter.drawEllipse(centre, radius, radius);
  }
}

void AppAnimatedBackground::paintStars(QPainter& painter, qreal phi) {
  // Seeded again for each paint, with three draws per star in a fixed order; otherwise the stars
  // would jump from frame to frame. Positions are fractions of the size, so they spread with the
  // widget.
  MotionRandom random(7);
  const QColor star = QColor::fromRgba(kStarColor);
  for (int i = 0; i < 70; ++i) {
    const qreal x = random.nextDouble() * width();
    const qreal y = random.nextDouble() * height();
    // Swings between 0.1 and 0.6, with one to four pulses per cycle; adding i puts the stars out
    // of step.
    const qreal opacity = 0.1 + 0.5 * (0.5 + 0.5 * std::sin(((i % 4) + 1) * phi + i));
    const qreal radius = random.nextDouble() * 1.1 + 0.6;
    fillDisc(painter, {x, y}, radius, faded(star, opacity));
  }
}

void AppAnimatedBackground::paintSonar(QPainter& painter) {
  const QPointF centre(0.8 * width(), 0.25 * height());
  const qreal longer = std::max(width(), height());
  painter.setBrush(Qt::NoBrush);
  for (int i = 0; i < 4; ++i) {
    // Four rings a quarter apart, each sweeping out three times per cycle, or once in 8 s. At
    // progress 0.5 they stand at 0.5, 0.75, 0 and 0.25.
    const qreal p = std::fmod(3 * progress_ + i / 4.0, 1.0);
    // The ring is fully faded when p reaches 1, which hides its jump back to the centre.
    painter.setPen(QPen(faded(color(0), 0.28 * (1 - p)), 1.2));
    painter.drawEllipse(centre, 0.8 * longer * p, 0.8 * longer * p);
  }
}

void AppAnimatedBackground::paintDotWave(QPainter& painter, qreal phi) {
  const QColor c = color(0);
  for (qreal x = width(); x > 0; x -= 26) {
    for (qreal y = 13; y < height(); y += 26) {
      // Dots with the same x + y share a phase, so the wave runs in diagonal bands, two per cycle,
      // towards the top left. Radius and opacity grow together, from 1.1 to 2.3 and from 0.05 to
      // 0.35.
      const qreal s = 0.5 + 0.5 * std::sin((x + y) / 70 + 2 * phi);
      fillDisc(painter, {x, y}, 1.1 + 1.2 * s, faded(c, 0.05 + 0.3 * s));
    }
  }
}

const QPixmap& AppAnimatedBackground::galaxyStill() {
  const bool light = ThemeController::isLight();
  // The theme is part of the check because the resolved colours are baked into the pixmap.
  if (!still_.isNull() && stillSize_ == size() && stillLight_ == light) return still_;
  const qreal dpr = devicePixelRatioF();
  // Allocated in device pixels but drawn in logical ones: a 400 by 300 widget at ratio 2 gets 800
  // by 600 pixels. The ratio must be set before the painter opens.
  still_ = QPixmap(size() * dpr);
  still_.setDevicePixelRatio(dpr);
  still_.fill(Qt::transparent);
  stillSize_ = size();
  stillLight_ = light;
  QPainter p(&still_);
  p.setRenderHint(QPainter::Antialiasing);
  const qreal w = width();
  const qreal h = height();
  const QPointF centre(0.52 * w, 0.46 * h);
  const qreal g = 0.62 * std::min(w, h);
  const QColor star = QColor::fromRgba(kStarColor);
  for (const auto& s : GalaxyField::instance().background) fillDisc(p, {s.x * w, s.y * h}, s.size, faded(star, s.alpha * 0.7));
  const QColor c0 = color(0);
  const QColor c1 = colors_.size() > 1 ? color(1) : c0;
  QRadialGradient glow(centre, 0.9 * g);
  glow.setColorAt(0, faded(c0, 0.24));
  glow.setColorAt(0.45, faded(c0, 0.08));
  glow.setColorAt(1, faded(c0, 0));
  p.setPen(Qt::NoPen);
  p.setBrush(glow);
  p.drawEllipse(centre, 0.9 * g, 0.9 * g);
  QRadialGradient core(centre, 0.22 * g);
  core.setColorAt(0, faded(star, 0.2));
  core.setColorAt(0.35, faded(c1, 0.11));
  core.setColorAt(1, faded(c1, 0));
  p.setBrush(core);
  p.drawEllipse(centre, 0.22 * g, 0.22 * g);
  return still_;
}

void AppAnimatedBackground::paintGalaxy(QPainter& painter, qreal phi) {
  const qreal w = width();
  const qreal h = height();
  const qreal shorter = std::min(w, h);
  // The centre and g must equal those in galaxyStill(), or the arms would turn around a point
  // beside the painted glow.
  const QPointF centre(0.52 * w, 0.46 * h);
  const qreal g = 0.62 * shorter;
  painter.drawPixmap(QPointF(0, 0), galaxyStill());

  const QColor star = QColor::fromRgba(kStarColor);
  const QColor c0 = color(0);
  const QColor c1 = colors_.size() > 1 ? color(1) : c0;
  painter.save();
  // Applied to a point in reverse order: it is flattened to 0.52 of its height, tilted by about
  // -22 degrees, then moved to the centre. The discs are flattened with it.
  painter.translate(centre);
  painter.rotate(-0.38 * 180 / kPi);
  painter.scale(1, 0.52);
  for (const auto& s : GalaxyField::instance().arms) {
    const qreal theta = s.angle + s.speed * phi;
    const QPointF at(std::cos(theta) * s.r * g, std::sin(theta) * s.r * g);
    // Outside 0.3 the colour runs from 40 percent c0 at r = 0.3 to pure c0 at the rim; inside, it
    // is halfway between c1 and the star colour.
    const QColor base = s.r >= 0.3 ? lerp(c1, c0, (s.r - 0.3) / 0.7 * 0.6 + 0.4) : lerp(c1, star, 0.5);
    fillDisc(painter, at, s.size, faded(base, s.alpha * (0.55 + 0.45 * std::sin(s.twinkle * phi + s.phase))));
  }
  // The streak below is laid out in plain widget coordinates.
  painter.restore();

  // Splits the 160 s cycle into four parts of 40 s, with a streak in the first 6 percent of each,
  // about 2.4 s.
  const qreal f = std::fmod(4 * progress_, 1.0);
  if (f >= 0.06) return;
  // The seed is the number of the part, 0 to 3, plus 3. It holds for the whole flight, so the
  // start point stays put between frames, yet differs from part to part.
  MotionRandom random(std::uint64_t(std::floor(4 * progress_)) + 3);
  const qreal m = random.nextDouble();
  const qreal o = random.nextDouble();
  const QPointF start(w * (0.15 + 0.7 * m), h * (0.05 + 0.35 * o));
  // A unit vector pointing down and to the left, so the lengths below are true fractions of the
  // shorter side.
  const QPointF d(-std::cos(0.5), std::sin(0.5));
  const qreal q = f / 0.06;
  const QPointF head = start + d * q * 0.45 * shorter;
  const QPointF tail = head - d * 0.12 * shorter;
  const QRectF bounds = QRectF(tail, head).normalized();
  QLinearGradient streak(QPointF(bounds.left(), 0), QPointF(bounds.right(), 0));
  streak.setColorAt(0, faded(star, 0));
  // The sine lifts the streak from nothing to 0.7 halfway through its flight and back, so it
  // neither pops in nor cuts off.
  streak.setColorAt(1, faded(star, 0.7 * std::sin(q * kPi)));
  painter.setPen(QPen(QBrush(streak), 1.2, Qt::SolidLine, Qt::RoundCap));
  painter.drawLine(tail, head);
}

}  // namespace brivel
