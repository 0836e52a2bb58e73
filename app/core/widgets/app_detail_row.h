// One label and value line of a detail card. Without an icon of its own it picks one from the
// words of its label (detailIconFor), or shows a dot in the label's palette colour.
#pragma once

#include <QString>
#include <QWidget>

#include <optional>

#include "app/core/theme/adaptive_color.h"
#include "app/core/widgets/app_icon.h"

namespace brivel {

class AppText;

// The icon whose keyword first occurs in `label` (groups tried in a fixed order); none when no
// keyword occurs.
std::optional<AppIcon> detailIconFor(const QString& label);

struct AppDetailRowArgs {
  QString label;
  QString value;
  std::optional<AppIcon> icon;
  // Colour of the value text.
  std::optional<AdaptiveColor> color;
  // Totals: a larger value in brand colour.
  bool emphasized = false;
  // Shown instead of the value text; the row owns it.
  QWidget* valueView = nullptr;
};

class AppDetailRow : public QWidget {
  Q_OBJECT
 public:
  explicit AppDetailRow(AppDetailRowArgs args, QWidget* parent = nullptr);

  // The row takes no space when its value is blank and it has no value view.
  bool isEmptyRow() const { return empty_; }
  std::optional<AppIcon> shownIcon() const { return icon_; }
  AdaptiveColor tint() const { return tint_; }
  AppText* valueText() const { return valueText_; }

 private:
  bool empty_ = false;
  std::optional<AppIcon> icon_;
  AdaptiveColor tint_;
  AppText* valueText_ = nullptr;
};

}  // namespace brivel
