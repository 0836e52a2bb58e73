// A square filter tile above a list: the icon's palette colour, its label in at most two lines
// and the number of items under the filter. Selecting it fills it with its colour (200 ms).
#pragma once

#include <QString>
#include <QWidget>

#include <functional>

#include "app/core/theme/adaptive_color.h"
#include "app/core/widgets/app_icon.h"

namespace brivel {

class AppIconView;
class AppText;
class FilterBoxFace;
class MotionAnimation;
class Pressable;

class AppFilterBox : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kWidth = 86;
  static constexpr int kChangeMs = 200;

  AppFilterBox(QString label, AppIcon icon, int count, bool selected, std::function<void()> onTap,
               QWidget* parent = nullptr);

  void setSelected(bool selected);
  bool isSelected() const { return selected_; }
  void setCount(int count);
  // The box's colour and the colour of its texts and icon now.
  AdaptiveColor color() const { return color_; }
  AdaptiveColor foreground() const;
  // White on a colour estimated dark, deep brown on a light one, in each appearance.
  static AdaptiveColor contrastOn(AdaptiveColor color);
  AppText* labelText() const { return label_; }
  AppText* countText() const { return count_; }
  QColor shownFill() const;
  QColor shownBorder() const;

 private:
  void restyle();

  AdaptiveColor color_;
  bool selected_;
  AppIconView* icon_;
  AppText* label_;
  AppText* count_;
  FilterBoxFace* face_;
  MotionAnimation* change_;
  QColor fromFill_;
  QColor fromBorder_;

  friend class FilterBoxFace;
};

}  // namespace brivel
