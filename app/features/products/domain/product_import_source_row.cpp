/*
 * Writes spreadsheet rows as JSON with a fixed key order, each row on its own and then all of them
 * joined into one list.
 */
#include "app/features/products/domain/product_import_source_row.h"

#include <QJsonValue>

#include "app/core/utils/ordered_json.h"

namespace brivel {
namespace {

bool present(const std::optional<QString>& text) { return text && !text->trimmed().isEmpty(); }

// A default QJsonValue is null, so "price" and "quantity" keep their keys when the number is
// absent.
QJsonValue numberOrNull(const std::optional<qint64>& value) { return value ? QJsonValue(*value) : QJsonValue(); }

}  // namespace

QByteArray ProductImportSourceRow::toJson() const {
  QList<OrderedJsonField> fields{orderedField("rowId", rowId), orderedField("name", name)};
  // Trimming only tests for blankness; the code itself goes out unchanged.
  if (present(externalCode)) fields.append(orderedField("externalCode", *externalCode));
  fields.append(orderedField("price", numberOrNull(price)));
  fields.append(orderedField("quantity", numberOrNull(quantity)));
  if (present(unit)) fields.append(orderedField("unit", *unit));
  return orderedJsonObject(fields);
}

QByteArray productImportRowsJson(const QList<ProductImportSourceRow>& rows) {
  QList<QByteArray> items;
  items.reserve(rows.size());
  for (const ProductImportSourceRow& row : rows) items.append(row.toJson());
  return orderedJsonArray(items);
}

}  // namespace brivel
