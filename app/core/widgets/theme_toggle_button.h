// The icon button of the top bars that flips between light and dark: a moon while light is
// shown, a sun while dark is shown, swapping with a turn whenever the appearance flips.
#pragma once

#include <QWidget>

namespace brivel {

class IconSwap;
class Pressable;
class ThemeController;

struct ThemeToggleButtonStyle {
  int size = 36;  // the round target
  int iconSize = 20;
};

class ThemeToggleButton : public QWidget {
  Q_OBJECT
 public:
  explicit ThemeToggleButton(ThemeController& controller, ThemeToggleButtonStyle style = {}, QWidget* parent = nullptr);
  // Over the process's controller.
  explicit ThemeToggleButton(QWidget* parent = nullptr);

  QSize sizeHint() const override { return {style_.size, style_.size}; }
  // What the button shows now: true for the moon (light is shown).
  bool showsMoon() const;

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void follow();
  void toggle();

  ThemeController& controller_;
  ThemeToggleButtonStyle style_;
  IconSwap* icon_;
  Pressable* pressable_;
};

}  // namespace brivel
