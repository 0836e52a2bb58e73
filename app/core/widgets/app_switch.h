// The switch and the switch row. Like every control of the kit the switch keeps no state of its
// own: a tap reports the negated value and the owner sets it. Disabled (setEnabled(false)), it
// is drawn at half opacity and reports nothing.
#pragma once

#include <QWidget>

#include "app/core/design/app_styles.h"

namespace brivel {

class AppText;
class MotionAnimation;

struct AppSwitchStyle {
  QSize track{40, 22};
  int padding = 3;
  int knob = 16;
  AdaptiveColor onTrack = AppColors::brandStrong;
  AdaptiveColor onKnob = AdaptiveColor::fixed(0xFFFFFFFF);
  AdaptiveColor offTrack = AppColors::surfaceRaised;
  AdaptiveColor offBorder = AppColors::outline;
  AdaptiveColor offKnob = AppColors::textSecondary;
  qreal disabledOpacity = 0.5;
};

class AppSwitch : public QWidget {
  Q_OBJECT
 public:
  explicit AppSwitch(bool value = false, AppSwitchStyle style = {}, QWidget* parent = nullptr);

  void setValue(bool value);
  // The knob put at once, without sliding (a reused row showing another value).
  void setValueAtOnce(bool value);
  bool value() const { return value_; }
  // 0 (off, knob at the start side) to 1 (on, knob at the end side), as shown now.
  qreal position() const;

  QSize sizeHint() const override { return style_.track; }

  static constexpr int kChangeMs = 200;

 Q_SIGNALS:
  void changed(bool value);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 public:
  // What a tap does: reports the negated value (nothing while disabled).
  void tap();

 private:

  bool value_;
  AppSwitchStyle style_;
  bool pressed_ = false;
  qreal from_;
  MotionAnimation* change_;
};

struct AppSwitchTileStyle {
  AppTextStyle title = AppTextStyles::size13.c(AppColors::textPrimary);
  AppTextStyle onState = AppTextStyles::size12.c(AppColors::success);
  AppTextStyle offState = AppTextStyles::size12.c(AppColors::textSecondary);
  int lineGap = AppSpacing::xxs;
  int gap = AppSpacing::md;
  AppSwitchStyle control;
};

class AppSwitchTile : public QWidget {
  Q_OBJECT
 public:
  AppSwitchTile(QString title, bool value, QString onLabel, QString offLabel, AppSwitchTileStyle style = {},
                QWidget* parent = nullptr);

  void setValue(bool value);
  bool value() const;
  AppSwitch* control() const { return switch_; }
  QString stateText() const;

 Q_SIGNALS:
  // A tap on the switch or anywhere on the tile: the negated value, as the switch reports it.
  void changed(bool value);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void refresh();

  bool pressed_ = false;

  QString onLabel_;
  QString offLabel_;
  AppSwitchTileStyle style_;
  AppText* state_;
  AppSwitch* switch_;
};

}  // namespace brivel
