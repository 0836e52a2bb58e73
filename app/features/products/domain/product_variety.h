// A free-text package size or variety read back into a kind, a value and a unit: "2kg",
// "۵۰۰ میلی‌لیتر", "رنگ: قرمز". The missing-product reports fill their variety fields from it.  (fix-zwnj: keep)
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace brivel {

enum class ProductVarietyKind { weight, volume, count, size, color, flavor };
inline constexpr ProductVarietyKind kProductVarietyKinds[] = {ProductVarietyKind::weight, ProductVarietyKind::volume, ProductVarietyKind::count,
                                                              ProductVarietyKind::size,   ProductVarietyKind::color,  ProductVarietyKind::flavor};
QString productVarietyLabel(ProductVarietyKind kind);
QStringList productVarietyUnits(ProductVarietyKind kind);
// The kind's text starts with its label, ": " and the value.
bool productVarietyLabelPrefixed(ProductVarietyKind kind);
inline bool productVarietyHasUnits(ProductVarietyKind kind) { return !productVarietyUnits(kind).isEmpty(); }

struct ProductVariety {
  ProductVarietyKind kind = ProductVarietyKind::weight;
  QString value;
  std::optional<QString> unit;

  QString text() const;
  // A label-prefixed kind first, else the longest unit the text ends with (after Latin units
  // such as "kg" or "ml" are written in Persian); none when nothing fits.
  static std::optional<ProductVariety> parse(const QString& text);
  // "1.5kg" → "1.5 کیلوگرم", "میلی لیتر" → "میلی‌لیتر", trimmed.  (fix-zwnj: keep)
  static QString latin(const QString& text);
  bool operator==(const ProductVariety&) const = default;
};

}  // namespace brivel
