// The head of a detail sheet: icon tile, title and subtitle, an optional status badge and the
// close button (always shown; inert without an action).
#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include "app/core/theme/adaptive_color.h"
#include "app/core/widgets/app_icon.h"

namespace brivel {

class Pressable;
class StatusBadge;

struct AppDetailHeaderArgs {
  AppIcon icon = AppIcon::document;
  QString title;
  // Hidden when empty.
  QString subtitle;
  std::optional<QString> status;
  AdaptiveColor color;
  std::function<void()> onClose;
};

class AppDetailHeader : public QWidget {
  Q_OBJECT
 public:
  explicit AppDetailHeader(AppDetailHeaderArgs args, QWidget* parent = nullptr);

  StatusBadge* badge() const { return badge_; }
  Pressable* closeButton() const { return close_; }
  bool showsSubtitle() const { return subtitle_ != nullptr; }

 private:
  StatusBadge* badge_ = nullptr;
  Pressable* close_;
  QWidget* subtitle_ = nullptr;
};

}  // namespace brivel
