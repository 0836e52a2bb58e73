// A slow generative backdrop behind a screen's content: colour blobs, stars, sonar rings, a wave
// of dots or a turning galaxy. It paints at 15 frames a second for the blobs and 30 for the
// rest, stops while the application is not in the foreground, while it is hidden and while the
// desktop asks for no animations, and resumes where it stopped.
#pragma once

#include <QList>
#include <QPixmap>
#include <QRegion>
#include <QWidget>

#include <chrono>

#include "app/core/theme/adaptive_color.h"

namespace brivel {

class MotionTicker;

enum class AppMotionBackgroundKind { aurora, mesh, stars, sonar, dotWave, galaxy };

class AppAnimatedBackground : public QWidget {
  Q_OBJECT
 public:
  // `colors` holds at least one pair; `content` (optional) is laid over the backdrop.
  AppAnimatedBackground(AppMotionBackgroundKind kind, QList<AdaptiveColor> colors, QWidget* content = nullptr,
                        QWidget* parent = nullptr);

  AppMotionBackgroundKind kind() const { return kind_; }
  // Position in the cycle, in [0, 1).
  qreal progress() const { return progress_; }
  bool isRunning() const;

  static std::chrono::milliseconds frameInterval(AppMotionBackgroundKind kind);
  static std::chrono::seconds cycle(AppMotionBackgroundKind kind);

  // The application entered `state` (the foreground is Qt::ApplicationActive).
  void applicationStateChanged(Qt::ApplicationState state);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void sync();
  void onTick();
  QRegion exposedRegion() const;
  QColor color(int i) const;
  void paintBlobs(QPainter& painter, qreal phi);
  void paintStars(QPainter& painter, qreal phi);
  void paintSonar(QPainter& painter);
  void paintDotWave(QPainter& painter, qreal phi);
  void paintGalaxy(QPainter& painter, qreal phi);
  const QPixmap& galaxyStill();

  AppMotionBackgroundKind kind_;
  QList<AdaptiveColor> colors_;
  qreal progress_ = 0;
  bool resumed_ = true;
  bool shown_ = false;
  MotionTicker* ticker_;
  QPixmap still_;
  QSize stillSize_;
  bool stillLight_ = false;
};

}  // namespace brivel
