// A small tinted chip with an icon and a short text; a long text is cut before the icon shrinks.
#pragma once

#include <QMargins>
#include <QString>
#include <QWidget>

#include "app/core/theme/adaptive_color.h"
#include "app/core/widgets/app_icon.h"
#include "app/core/widgets/painted_layer.h"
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

  ~AppInfoChip() override;

  // The label's widget; null for a painted chip.
  AppText* labelText() const { return label_; }
  // Where the icon is painted, in the chip's coordinates.
  QRect iconRect() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  bool event(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  AppInfoChip(AppIcon icon, QString label, AdaptiveColor color, bool paintsLabel, QWidget* parent);

  static constexpr int kIconSize = 13;
  static constexpr int kIconPlace = kIconSize + AppSpacing::xs;
  static constexpr QMargins kMargins{AppSpacing::sm, AppSpacing::xs, AppSpacing::sm, AppSpacing::xs};

  // A painted chip has no layout: the row of the icon's place and the label is worked out here, as
  // its box layout placed them (chips are the most numerous widgets of a card list).
  void placePainted();

  AppIcon icon_;
  AdaptiveColor color_;
  QSpacerItem* iconPlace_ = nullptr;
  QRect paintedIconPlace_;
  AppText* label_ = nullptr;
  PaintedTextItem* paintedLabel_ = nullptr;
  KeptKey keptKey_;
};

}  // namespace brivel
