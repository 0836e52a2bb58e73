/*
 * Collects a paged list into one result, asking for page after page until the reported total is
 * reached or an empty page comes. Each reply is unwrapped to its array and checked, then merged
 * into two containers that work together: `order` keeps the ids as first seen, `panels` the newest
 * object of each. Any doubt about completeness throws, so a caller gets the whole list or an
 * error, not a part.
 */
#include "app/core/network/provider_panels.h"

#include <QJsonArray>

#include <cmath>
#include <stdexcept>

#include "app/core/network/api_failure.h"
#include "app/core/network/http/http_client.h"
#include "app/core/utils/exact_integer.h"

namespace brivel {

namespace {

constexpr int kPageSize = 20;
// With 20 items a page this allows 2000 panels; needing page 101 fails the load, which also bounds
// the loop.
constexpr int kMaxPages = 100;

// Reads 12 and "12" alike as 12. Other JSON types, text that is not a whole number and values
// outside 64 bits give none.
std::optional<qint64> integerText(const QJsonValue& v) {
  QString text;
  if (v.isDouble()) {
    const auto whole = exactInteger(v.toDouble());
    if (!whole) return std::nullopt;
    text = QString::number(*whole);
  } else if (v.isString()) {
    text = v.toString().trimmed();
  } else {
    return std::nullopt;
  }
  bool ok = false;
  const qint64 n = text.toLongLong(&ok);
  return ok ? std::optional<qint64>(n) : std::nullopt;
}

}  // namespace

QCoro::Task<QList<QJsonObject>> loadProviderPanels(HttpClient& client, QString kind, QueryItems filters) {
  static const QStringList kinds = {QStringLiteral("Clinic"), QStringLiteral("Coach"), QStringLiteral("Groomer"),
                                    QStringLiteral("School"), QStringLiteral("Pansion")};
  // The kind becomes part of the request path, so only the listed ones pass. The exception reaches
  // the caller through the awaited task.
  if (!kinds.contains(kind)) throw std::invalid_argument("kind: not a provider panel kind");
  // The loop adds its own paging items, and a caller's copy beside them would name the page twice.
  filters.removeIf([](const auto& item) {
    return item.first == QLatin1String("PageIndex") || item.first == QLatin1String("PageSize");
  });

  QList<qint64> order;
  QHash<qint64, QJsonObject> panels;
  for (int page = 1;; ++page) {
    if (page > kMaxPages) throw StateError(QStringLiteral("دریافت همهٔ شعبه\u200cها کامل نشد؛ دوباره تلاش کنید."));
    QueryItems query = filters;
    query.append({QStringLiteral("PageIndex"), QString::number(page)});
    query.append({QStringLiteral("PageSize"), QString::number(kPageSize)});
    const HttpResponse response = co_await client.get(QStringLiteral("/api/Provider/") + kind, query);

    QJsonValue node = response.data;
    std::optional<qint64> total;
    // Goes down through nested "data" objects, five levels at most, and takes the outermost
    // readable total. For {"data":{"totalCount":45,"items":[...]}} level 0 steps into data, and
    // level 1 takes 45 and the items.
    for (int level = 0; level < 5 && node.isObject(); ++level) {
      const QJsonObject o = node.toObject();
      if (o.value(QStringLiteral("isSuccess")) == QJsonValue(false)) throw ApiFailure::fromResponse(response);
      if (!total && o.contains(QStringLiteral("totalCount"))) total = integerText(o.value(QStringLiteral("totalCount")));
      if (o.contains(QStringLiteral("list")) || o.contains(QStringLiteral("items"))) {
        const QJsonValue list = o.value(QStringLiteral("list"));
        node = list.isNull() || list.isUndefined() ? o.value(QStringLiteral("items")) : list;
        break;
      }
      node = o.value(QStringLiteral("data"));
    }
    if (!node.isArray()) throw StateError(QStringLiteral("ساختار فهرست پنل\u200cها معتبر نیست؛ دوباره تلاش کنید."));
    const QJsonArray items = node.toArray();
    for (const QJsonValue& item : items)
      if (!item.isObject()) throw StateError(QStringLiteral("ساختار فهرست پنل\u200cها معتبر نیست؛ دوباره تلاش کنید."));

    const qsizetype before = order.size();
    for (const QJsonValue& item : items) {
      const QJsonObject panel = item.toObject();
      const qint64 id = integerText(panel.value(QStringLiteral("id"))).value_or(0);
      if (id < 1) throw StateError(QStringLiteral("شناسهٔ مرکز دریافت\u200cشده معتبر نیست."));
      if (!panels.contains(id)) order.append(id);
      panels.insert(id, panel);  // a repeated id keeps its place and takes the newer object
    }

    auto collected = [&] {
      QList<QJsonObject> out;
      out.reserve(order.size());
      for (qint64 id : order) out.append(panels.value(id));
      return out;
    };
    // An empty page is the end of the list when no total was given; with a total, it must not come
    // before that many distinct ids.
    if (items.isEmpty()) {
      if (total && order.size() < *total) throw StateError(QStringLiteral("همهٔ شعبه\u200cها دریافت نشدند؛ دوباره تلاش کنید."));
      co_return collected();
    }
    // Saves the request for an empty page: a total of 45 ends after pages of 20, 20 and 5.
    if (total && order.size() >= *total) co_return collected();
    // A page of nothing but known ids means the paging does not advance, so asking further would
    // not complete the list.
    if (order.size() == before) throw StateError(QStringLiteral("صفحهبندی مراکز کامل نشد؛ دوباره تلاش کنید."));
  }
}

}  // namespace brivel
