// The text-style scale: one typeface (Vazirmatn, bundled), seven sizes. A style carries no colour
// of its own unless the caller adds one with c().
//
// The scale was drawn for a typeface whose stylistic set "ss01" is on; Qt 6.4 cannot switch
// OpenType features on (QFont::setFeature arrived in 6.7), so the fonts render their default set.
#pragma once

#include <QFont>

#include <optional>

#include "app/core/theme/adaptive_color.h"

namespace brivel {

struct AppTextStyle {
  int pixelSize = 13;
  QFont::Weight weight = QFont::Normal;
  qreal lineHeight = 1.6;  // multiple of the size
  std::optional<AdaptiveColor> color;

  // The app typeface at this size and weight.
  QFont font() const;
  // Distance between baselines, in px.
  qreal lineSpacing() const { return pixelSize * lineHeight; }

  constexpr AppTextStyle c(AdaptiveColor newColor) const {
    AppTextStyle s = *this;
    s.color = newColor;
    return s;
  }
  constexpr AppTextStyle regular() const {
    AppTextStyle s = *this;
    s.weight = QFont::Normal;
    return s;
  }
};

struct AppTextStyles {
  static constexpr AppTextStyle size24{24, QFont::Light, 1.35, std::nullopt};  // display
  static constexpr AppTextStyle size20{20, QFont::Light, 1.4, std::nullopt};   // headlines
  static constexpr AppTextStyle size16{16, QFont::Light, 1.5, std::nullopt};   // large and dialog titles
  static constexpr AppTextStyle size14{14, QFont::Normal, 1.6, std::nullopt};  // medium titles, large body
  static constexpr AppTextStyle size13{13, QFont::Normal, 1.6, std::nullopt};  // body, buttons, labels, menus
  static constexpr AppTextStyle size12{12, QFont::Normal, 1.6, std::nullopt};  // floating labels, chips
  static constexpr AppTextStyle size11{11, QFont::Normal, 1.55, std::nullopt};  // small labels, tooltips, errors
};

}  // namespace brivel
