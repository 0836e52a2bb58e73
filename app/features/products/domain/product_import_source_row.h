// One stock row read from a seller's spreadsheet, as the analysis request sends it. The host's
// inventory bridge reads rows with the same keys from another program's grid.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace brivel {

struct ProductImportSourceRow {
  QString rowId;  // source ":" row number, never empty
  QString name;   // trimmed, never empty
  std::optional<QString> externalCode;
  std::optional<qint64> price;
  std::optional<qint64> quantity;
  std::optional<QString> unit;

  // "rowId", "name", "externalCode" (only when set and not blank; sent as it is), "price" and
  // "quantity" (null when absent), "unit" (only when set and not blank), in this order.
  QByteArray toJson() const;

  friend bool operator==(const ProductImportSourceRow&, const ProductImportSourceRow&) = default;
};

// The JSON list of the rows' JSON: the analysis request's "rowsJson".
QByteArray productImportRowsJson(const QList<ProductImportSourceRow>& rows);

}  // namespace brivel
