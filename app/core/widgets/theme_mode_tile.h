// The settings card that chooses the theme mode: an icon of the appearance shown, the title
// "حالت نمایش" and a segmented control of light, dark and system.
#pragma once

#include <QWidget>

namespace brivel {

class AppIconBox;
class AppSegmented;
class ThemeController;

class ThemeModeTile : public QWidget {
  Q_OBJECT
 public:
  explicit ThemeModeTile(ThemeController& controller, QWidget* parent = nullptr);
  // Over the process's controller.
  explicit ThemeModeTile(QWidget* parent = nullptr);

  AppSegmented* segmented() const { return segmented_; }
  AppIconBox* iconBox() const { return icon_; }

 private:
  void follow();

  ThemeController& controller_;
  AppIconBox* icon_;
  AppSegmented* segmented_;
};

}  // namespace brivel
