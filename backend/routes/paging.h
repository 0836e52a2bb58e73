// One page of rows in the list shape most endpoints answer with: {"list", "totalCount",
// "pageIndex", "pageSize"}. Page indexes count from 1.
#pragma once

#include "backend/router.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>

#include <algorithm>

namespace brivel::backend {

inline QJsonObject pageOf(const QList<QJsonObject>& rows, RouteContext& ctx, int defaultPageSize) {
  const int pageIndex = std::max(1, ctx.queryInt(QStringLiteral("PageIndex"), 1));
  const int pageSize = std::max(1, ctx.queryInt(QStringLiteral("PageSize"), defaultPageSize));
  QJsonArray list;
  const qint64 start = qint64(pageIndex - 1) * pageSize;
  for (qint64 i = start; i < std::min<qint64>(rows.size(), start + pageSize); ++i) list.append(rows[i]);
  return QJsonObject{{QStringLiteral("list"), list},
                     {QStringLiteral("totalCount"), int(rows.size())},
                     {QStringLiteral("pageIndex"), pageIndex},
                     {QStringLiteral("pageSize"), pageSize}};
}

}  // namespace brivel::backend
