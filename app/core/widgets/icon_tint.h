// The colour pair an icon stands for: AppIconBox::tintFor(icon), resolved when it is used, so a
// tint taken once follows every flip between light and dark.
#pragma once

#include <QColor>
#include <QString>

#include <cstddef>

#include "app/core/theme/adaptive_color.h"
#include "app/core/widgets/app_icon.h"

namespace brivel {

class IconTint {
 public:
  constexpr explicit IconTint(AppIcon icon) : icon_(icon) {}

  AppIcon icon() const { return icon_; }
  // The icon's palette pair.
  AdaptiveColor pair() const;
  operator AdaptiveColor() const { return pair(); }  // NOLINT: usable wherever a pair is expected

  QColor resolved() const { return pair().resolved(); }
  operator QColor() const { return resolved(); }  // NOLINT: usable wherever a colour is expected

  // Queries and derivations act on the pair at the moment they are called.
  QRgb value() const { return pair().value(); }
  int alpha() const { return pair().alpha(); }
  qreal opacity() const { return pair().opacity(); }
  int red() const { return pair().red(); }
  int green() const { return pair().green(); }
  int blue() const { return pair().blue(); }
  qreal luminance() const { return pair().luminance(); }
  AdaptiveColor withAlpha(int alpha) const { return pair().withAlpha(alpha); }
  AdaptiveColor withOpacity(qreal opacity) const { return pair().withOpacity(opacity); }

  // "IconTint(#aarrggbb)" of the resolved colour.
  QString toString() const;

  // Two tints are the same when their icons are.
  friend constexpr bool operator==(IconTint a, IconTint b) { return a.icon_ == b.icon_; }

 private:
  AppIcon icon_;
};

size_t qHash(IconTint tint, size_t seed = 0) noexcept;

}  // namespace brivel
