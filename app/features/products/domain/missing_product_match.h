// One spelling of a product's name for the missing-product reports and the shelf merge: Arabic
// yeh and kaf, joiners, digits and blanks unified, so a name typed twice names one product.
#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace brivel {

// A catalogue product that carries a report's name.
struct CatalogMatch {
  QString name;
  std::optional<QString> brand;
  bool operator==(const CatalogMatch&) const = default;
};

QString normalizeProductName(const QString& text);
// The normalised name without blanks: two names are one product when these are equal.
QString compactProductKey(const QString& text);
// The key a search and the brand match compare: lower case, yeh and kaf unified, blanks and
// joiners dropped (digits stay as written).
QString productSearchKey(const QString& text);
// The first candidate scoring best, at least 0.8: 1 for equal keys, else shorter / longer when
// one key holds the other.
std::optional<CatalogMatch> bestCatalogMatch(const QString& name, const QList<CatalogMatch>& candidates);

}  // namespace brivel
