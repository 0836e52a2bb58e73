// A small tinted tile with a caption and an amount whose numbers count up when first shown and
// whenever the amount changes.
#pragma once

#include <QString>

#include <functional>

#include "app/core/theme/adaptive_color.h"
#include "app/core/widgets/tinted_frame.h"

namespace brivel {

class AnimatedNumberText;
class PaintedCountItem;
class PaintedLayoutItem;
class PaintedTextItem;

// An expanding painted tile as a leaf of its host's layout, placed and painted as the widget is; its
// amount counts at the share `eased` gives (see PaintedCountItem), which `count` receives. In a box
// layout give it a stretch of 1, as the widget's size policy gives the widget.
PaintedLayoutItem* moneyTileItem(const QWidget* host, const QString& label, const QString& amount, AdaptiveColor color, const QString& unit,
                                 std::function<qreal()> eased, PaintedCountItem** count = nullptr);

// The tile is its own tinted frame: a card shows several, and each widget costs a polish.
class AppMoneyTile : public TintedFrame {
  Q_OBJECT
 public:
  // `unit` follows the amount after a space when not empty. With `expand` the tile takes an equal
  // share of the row it stands in.
  AppMoneyTile(QString label, QString amount, AdaptiveColor color, QString unit = {}, bool expand = true,
               QWidget* parent = nullptr);
  // A tile that paints its caption itself (one widget fewer), expanding: a list's cards show several.
  static AppMoneyTile* painted(QString label, QString amount, AdaptiveColor color, QString unit);

  void setAmount(const QString& amount);
  // The amount with its unit, as it ends up on screen.
  QString amountText() const;
  static QString amountText(const QString& amount, const QString& unit);

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  AppMoneyTile(QString label, QString amount, AdaptiveColor color, QString unit, bool expand, bool paintsCaption, QWidget* parent);

  QString unit_;
  AnimatedNumberText* amount_;
  PaintedTextItem* paintedCaption_ = nullptr;
};

}  // namespace brivel
