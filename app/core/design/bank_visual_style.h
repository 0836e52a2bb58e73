// The look of a bank card: a background gradient and a soft glow, chosen by the bank's name.
#pragma once

#include <QColor>
#include <QString>

namespace brivel {

struct BankVisualStyle {
  QColor gradientStart;  // the top-right corner
  QColor gradientEnd;    // the bottom-left corner
  QColor glow;           // with alpha

  // The style of the bank whose longest keyword occurs in `name`; between keywords of equal
  // length the earlier bank wins; the default blue without a name or a match.
  static BankVisualStyle fromName(const QString& name);
  static BankVisualStyle defaultStyle();

  friend bool operator==(const BankVisualStyle&, const BankVisualStyle&) = default;
};

}  // namespace brivel
