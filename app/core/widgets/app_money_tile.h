// A small tinted tile with a caption and an amount whose numbers count up when first shown and
// whenever the amount changes.
#pragma once

#include <QString>

#include "app/core/theme/adaptive_color.h"
#include "app/core/widgets/tinted_frame.h"

namespace brivel {

class AnimatedNumberText;

// The tile is its own tinted frame: a card shows several, and each widget costs a polish.
class AppMoneyTile : public TintedFrame {
  Q_OBJECT
 public:
  // `unit` follows the amount after a space when not empty. With `expand` the tile takes an equal
  // share of the row it stands in.
  AppMoneyTile(QString label, QString amount, AdaptiveColor color, QString unit = {}, bool expand = true,
               QWidget* parent = nullptr);

  void setAmount(const QString& amount);
  // The amount with its unit, as it ends up on screen.
  QString amountText() const;
  static QString amountText(const QString& amount, const QString& unit);

 private:
  QString unit_;
  AnimatedNumberText* amount_;
};

}  // namespace brivel
