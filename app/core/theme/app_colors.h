// The palette: every colour of the application is one of these pairs (dark, light), or one of
// them at a fixed opacity.
#pragma once

#include <QList>
#include <QString>

#include "app/core/theme/adaptive_color.h"

namespace brivel {

struct AppColors {
  static constexpr AdaptiveColor textPrimary{0xFFEEF1F6, 0xFF0B1F33};
  static constexpr AdaptiveColor textSecondary{0xFF9AA6BA, 0xFF5F6B7D};
  static constexpr AdaptiveColor textMuted{0xFF6F7B90, 0xFF8A93A3};
  static constexpr AdaptiveColor brand{0xFF4BA3E3, 0xFF005088};
  static constexpr AdaptiveColor brandStrong{0xFF0B6BB3, 0xFF005088};
  static constexpr AdaptiveColor onBrand{0xFF07121F, 0xFFFFFFFF};
  static constexpr AdaptiveColor orange{0xFFE37957, 0xFFC85A2F};
  static constexpr AdaptiveColor success{0xFF38CB89, 0xFF227A52};
  static constexpr AdaptiveColor danger{0xFFFE5A5A, 0xFFCB3232};
  static constexpr AdaptiveColor warning{0xFFFFAD40, 0xFFA86400};
  static constexpr AdaptiveColor info{0xFF5AA9F0, 0xFF1A56DB};
  static constexpr AdaptiveColor violet{0xFF9A7CFF, 0xFF784BD1};
  static constexpr AdaptiveColor pink{0xFFFF7EB0, 0xFFC2185B};
  static constexpr AdaptiveColor surface{0xFF151B26, 0xFFFFFFFF};
  static constexpr AdaptiveColor surfaceRaised{0xFF1C2431, 0xFFF8F9FB};
  static constexpr AdaptiveColor surfaceAlt{0xFF121822, 0xFFF8F9FB};
  static constexpr AdaptiveColor background{0xFF0E131B, 0xFFF1F3F8};
  static constexpr AdaptiveColor fieldFill{0xFF0A0E14, 0xFFF1F3F8};
  static constexpr AdaptiveColor outline{0xFF36425A, 0xFFD6DAE9};
  static constexpr AdaptiveColor border{0xFF263042, 0xFFE3E7F1};
  static constexpr AdaptiveColor selected{0xFF12324F, 0xFFDCEBF7};
  // What lies over a picture to keep its controls readable, the same in both themes.
  static constexpr AdaptiveColor scrim{0xFF000000, 0xFF000000};
  static constexpr AdaptiveColor onScrim{0xFFFFFFFF, 0xFFFFFFFF};

  // The accents that labels and icons are tinted with, in this order: brand, orange, success,
  // violet, info, warning, pink.
  static const QList<AdaptiveColor>& tintPalette();

  // A tint that is the same for the same text on every run: the sum of its UTF-16 code units
  // modulo 7 indexes the tint palette.
  static AdaptiveColor tintFor(const QString& text);
};

}  // namespace brivel
