// A titled card of detail rows: an icon tile and the title, an optional extra line, a rule, and
// the rows.
#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

#include "app/core/theme/adaptive_color.h"
#include "app/core/widgets/app_icon.h"

namespace brivel {

struct AppDetailSectionArgs {
  AppIcon icon = AppIcon::document;
  QString title;
  // Owned by the section.
  QList<QWidget*> rows;
  // Absent: the icon's palette colour.
  std::optional<AdaptiveColor> color;
  // An extra line under the title line; owned by the section.
  QWidget* headerRow = nullptr;
};

class AppDetailSection : public QWidget {
  Q_OBJECT
 public:
  explicit AppDetailSection(AppDetailSectionArgs args, QWidget* parent = nullptr);

  AdaptiveColor color() const { return color_; }

 private:
  AdaptiveColor color_;
};

}  // namespace brivel
