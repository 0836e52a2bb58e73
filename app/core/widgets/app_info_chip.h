// A small tinted chip with an icon and a short text; a long text is cut before the icon shrinks.
#pragma once

#include <QString>
#include <QWidget>

#include "app/core/theme/adaptive_color.h"
#include "app/core/widgets/app_icon.h"
#include "app/core/widgets/tinted_frame.h"

class QSpacerItem;

namespace brivel {

class AppText;
class PaintedTextItem;

// The chip is its own tinted frame and paints its icon in a place its row keeps for it: a card
// shows several chips, and each widget costs a polish.
class AppInfoChip : public TintedFrame {
  Q_OBJECT
 public:
  AppInfoChip(AppIcon icon, QString label, AdaptiveColor color, QWidget* parent = nullptr);
  // A chip that paints its label too (one widget in all), for a label that never changes: many
  // cards on screen each show several.
  static AppInfoChip* painted(AppIcon icon, QString label, AdaptiveColor color, QWidget* parent = nullptr);

  // The label's widget; null for a painted chip.
  AppText* labelText() const { return label_; }
  // Where the icon is painted, in the chip's coordinates.
  QRect iconRect() const;

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  AppInfoChip(AppIcon icon, QString label, AdaptiveColor color, bool paintsLabel, QWidget* parent);

  static constexpr int kIconSize = 13;

  AppIcon icon_;
  AdaptiveColor color_;
  QSpacerItem* iconPlace_;
  AppText* label_ = nullptr;
  PaintedTextItem* paintedLabel_ = nullptr;
};

}  // namespace brivel
