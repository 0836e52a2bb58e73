/*
 * Converts between a variety's display text and its kind, value and unit. parse() tries the
 * labelled kinds first, then has latin() rewrite Latin units in Persian and looks for a known unit
 * at the end of the text. text() goes the other way, and both sides take their labels and units
 * from the same functions, so what one writes the other can read.
 */
#include "app/features/products/domain/product_variety.h"

#include <QRegularExpression>

#include <algorithm>
#include <vector>

namespace brivel {

QString productVarietyLabel(ProductVarietyKind kind) {
  switch (kind) {
    case ProductVarietyKind::weight: return QStringLiteral("وزن");
    case ProductVarietyKind::volume: return QStringLiteral("حجم");
    case ProductVarietyKind::count: return QStringLiteral("تعداد در بسته");
    case ProductVarietyKind::size: return QStringLiteral("سایز");
    case ProductVarietyKind::color: return QStringLiteral("رنگ");
    case ProductVarietyKind::flavor: return QStringLiteral("طعم");
  }
  return {};
}

// latin() writes these same words and parse() compares them letter by letter, joiner included, so
// a spelling changed here must change there too.
QStringList productVarietyUnits(ProductVarietyKind kind) {
  switch (kind) {
    case ProductVarietyKind::weight: return {QStringLiteral("گرم"), QStringLiteral("کیلوگرم")};
    case ProductVarietyKind::volume: return {QStringLiteral("میلی\u200cلیتر"), QStringLiteral("لیتر")};  // fix-zwnj: keep (milli)
    case ProductVarietyKind::count: return {QStringLiteral("عدد")};
    default: return {};
  }
}

bool productVarietyLabelPrefixed(ProductVarietyKind kind) {
  return kind == ProductVarietyKind::size || kind == ProductVarietyKind::color || kind == ProductVarietyKind::flavor;
}

QString ProductVariety::text() const {
  // Trimming removes the blank left behind when there is no unit.
  const QString body = (value + QLatin1Char(' ') + unit.value_or(QString())).trimmed();
  return productVarietyLabelPrefixed(kind) ? productVarietyLabel(kind) + QStringLiteral(": ") + body : body;
}

QString ProductVariety::latin(const QString& text) {
  // The closing word boundary keeps "5 glasses" from being read as 5 g. It also makes "gr" match
  // whole although "g" is tried before it.
  static const QRegularExpression pattern(QStringLiteral("(\\d+(?:[.,]\\d+)?)\\s*(kg|g|gr|ml|l|lit|pcs)\\b"),
                                          QRegularExpression::CaseInsensitiveOption);
  QString out;
  qsizetype at = 0;
  QRegularExpressionMatchIterator it = pattern.globalMatch(text);
  while (it.hasNext()) {
    const QRegularExpressionMatch m = it.next();
    const QString unit = m.captured(2).toLower();
    const QString persian = unit == QLatin1String("kg")                               ? QStringLiteral("کیلوگرم")
                            : unit == QLatin1String("g") || unit == QLatin1String("gr") ? QStringLiteral("گرم")
                            : unit == QLatin1String("ml")                             ? QStringLiteral("میلی\u200cلیتر")  // fix-zwnj: keep
                            : unit == QLatin1String("pcs")                            ? QStringLiteral("عدد")
                                                                                      : QStringLiteral("لیتر");
    // Copies the text since the last match, then the number as written and one blank before the
    // unit: "2kg x 3pcs" becomes "2 کیلوگرم x 3 عدد".
    out += text.mid(at, m.capturedStart() - at) + m.captured(1) + QLatin1Char(' ') + persian;
    at = m.capturedEnd();
  }
  out += text.mid(at);
  // Without the joiner parse() would find only "لیتر" at the end and read 500 millilitres as
  // litres with the value "500 میلی".
  out.replace(QStringLiteral("میلی لیتر"), QStringLiteral("میلی\u200cلیتر"));  // fix-zwnj: keep
  return out.trimmed();
}

std::optional<ProductVariety> ProductVariety::parse(const QString& raw) {
  const QString text = raw.trimmed();
  if (text.isEmpty()) return std::nullopt;
  for (const ProductVarietyKind kind : kProductVarietyKinds) {
    if (!productVarietyLabelPrefixed(kind)) continue;
    // The label is matched without the blank that text() puts after the colon, so "رنگ:قرمز" is
    // read as well. This happens before latin(), so a size such as "5 L" keeps its own spelling.
    const QString head = productVarietyLabel(kind) + QLatin1Char(':');
    if (text.startsWith(head)) return ProductVariety{kind, text.mid(head.size()).trimmed(), std::nullopt};
  }
  const QString rewritten = latin(text);
  std::vector<std::pair<ProductVarietyKind, QString>> pairs;
  for (const ProductVarietyKind kind : kProductVarietyKinds)
    for (const QString& unit : productVarietyUnits(kind)) pairs.emplace_back(kind, unit);
  // The longest unit first, so millilitres are found before litres.
  std::stable_sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return a.second.size() > b.second.size(); });
  // The longest unit the text ends with decides: "کیلوگرم" alone is no "کیلو" of "گرم".
  for (const auto& [kind, unit] : pairs) {
    if (!rewritten.endsWith(unit)) continue;
    // "1.5 کیلوگرم" leaves the value "1.5". The value is not checked to be a number.
    const QString value = rewritten.left(rewritten.size() - unit.size()).trimmed();
    if (value.isEmpty()) return std::nullopt;
    return ProductVariety{kind, value, unit};
  }
  return std::nullopt;
}

}  // namespace brivel
