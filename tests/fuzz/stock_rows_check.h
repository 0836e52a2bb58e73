// What every row the stock reader gives must hold, whatever the file: an identity, a name, no
// negative number, and JSON that reads back.
#pragma once

#include <QJsonDocument>
#include <QList>

#include <cstdlib>

#include "app/features/products/domain/product_import_source_row.h"

namespace brivel::fuzz {

inline void checkStockRows(const QList<ProductImportSourceRow>& rows) {
  for (const ProductImportSourceRow& row : rows) {
    if (row.rowId.isEmpty() || row.name.isEmpty()) std::abort();
    if ((row.price && *row.price < 0) || (row.quantity && *row.quantity < 0)) std::abort();
    if (row.externalCode && row.externalCode->isEmpty()) std::abort();
    if (row.unit && row.unit->isEmpty()) std::abort();
    if (!QJsonDocument::fromJson(row.toJson()).isObject()) std::abort();
  }
  if (!QJsonDocument::fromJson(productImportRowsJson(rows)).isArray()) std::abort();
}

}  // namespace brivel::fuzz
