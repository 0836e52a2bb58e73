// A round icon button (a field's clear or reveal button, a row's trailing action): hover and
// press feedback, a tooltip, keyboard activation and the focus ring.
#pragma once

#include <QWidget>

#include <functional>

#include "app/core/theme/app_colors.h"
#include "app/core/widgets/app_icon.h"

namespace brivel {

class FocusRing;
class Pressable;

struct AppIconButtonStyle {
  int size = 32;      // the round target
  int iconSize = 18;
  AdaptiveColor color = AppColors::textSecondary;
  qreal disabledOpacity = 0.5;
};

class AppIconButton : public QWidget {
  Q_OBJECT
 public:
  AppIconButton(AppIcon icon, QString tooltip, AppIconButtonStyle style = {}, QWidget* parent = nullptr);

  void setIcon(AppIcon icon);
  AppIcon icon() const { return icon_; }
  QSize sizeHint() const override { return {style_.size, style_.size}; }

 Q_SIGNALS:
  void pressed();

 protected:
  void changeEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void refresh();

  AppIcon icon_;
  AppIconButtonStyle style_;
  AppIconView* view_;
  Pressable* pressable_;
};

// The filled square action beside a page's search field ("+" for a new item), the same on every
// page: 40 px, the brand colour, `icon` in the colour on it. `button`, when given, receives the
// icon button inside.
QWidget* appFilledIconButton(AppIcon icon, QString tooltip, std::function<void()> onTap, QWidget* parent = nullptr,
                             AppIconButton** button = nullptr);

}  // namespace brivel
