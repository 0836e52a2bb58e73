// The provider's panel lists, one kind per path, paged with PageIndex (from 1) and PageSize.
#include "backend/envelope.h"
#include "backend/routes/routes.h"

#include <QSet>

#include <algorithm>

namespace brivel::backend {
namespace {

struct PanelKind {
  const char* kind;
  const char* collection;
};

constexpr PanelKind kKinds[] = {
    {"Clinic", "clinics"}, {"Coach", "coaches"}, {"Groomer", "groomers"}, {"School", "schools"}, {"Pansion", "pansions"},
};

const QString kActingRefused = QStringLiteral("دسترسی شما به این پنل قطع شده است.");

qint64 asId(const QJsonValue& v) {
  if (v.isDouble()) return static_cast<qint64>(v.toDouble());
  return v.toString().trimmed().toLongLong();
}

// Providers whose panels the account sees: its own and those it may act for.
QSet<qint64> visibleProviders(const QJsonObject& account) {
  QSet<qint64> ids;
  if (const qint64 own = asId(account.value(QStringLiteral("providerId"))); own > 0) ids.insert(own);
  for (const QJsonValue& m : account.value(QStringLiteral("memberships")).toArray()) {
    if (const qint64 id = asId(m.toObject().value(QStringLiteral("providerId"))); id > 0) ids.insert(id);
  }
  return ids;
}

HttpResponse listPanels(RouteContext& ctx, const QString& collection) {
  QSet<qint64> providers = visibleProviders(ctx.account());
  // While acting, the header narrows the list to that provider; a provider the account may not
  // act for is refused like the real server does.
  if (const QByteArray acting = ctx.request().header("X-Provider-Id"); !acting.trimmed().isEmpty()) {
    const qint64 id = acting.trimmed().toLongLong();
    if (!providers.contains(id)) return failure(403, kActingRefused);
    providers = {id};
  }
  QList<QJsonObject> rows = ctx.store().where(collection, [&](const QJsonObject& row) {
    return providers.contains(asId(row.value(QStringLiteral("providerId"))));
  });
  std::stable_sort(rows.begin(), rows.end(), [](const QJsonObject& a, const QJsonObject& b) { return Store::idOf(a) < Store::idOf(b); });

  const int pageIndex = std::max(1, ctx.queryInt(QStringLiteral("PageIndex"), 1));
  const int pageSize = std::max(1, ctx.queryInt(QStringLiteral("PageSize"), 20));
  QJsonArray list;
  const qint64 start = qint64(pageIndex - 1) * pageSize;
  // A clinic's, trainer's or groomer's texts, links and SEO keys come only with its detail, as on
  // the real server; the centres' lists carry them whole.
  const bool detailOnlyKeys = collection == QLatin1String("clinics") || collection == QLatin1String("coaches") ||
                              collection == QLatin1String("groomers");
  for (qint64 i = start; i < std::min<qint64>(rows.size(), start + pageSize); ++i) {
    QJsonObject row = rows[i];
    if (detailOnlyKeys) {
      for (const char* key : {"description", "regulations", "instagramUrl", "websiteUrl", "seoTitle", "seoDescription", "seoMinDescription"})
        row.remove(QLatin1String(key));
    }
    list.append(row);
  }
  return ok(QJsonObject{{QStringLiteral("list"), list},
                        {QStringLiteral("totalCount"), int(rows.size())},
                        {QStringLiteral("pageIndex"), pageIndex},
                        {QStringLiteral("pageSize"), pageSize}});
}

}  // namespace

void registerProviderPanelRoutes(const Routes& routes) {
  for (const PanelKind& k : kKinds) {
    const QString collection = QString::fromLatin1(k.collection);
    routes.api.get(QStringLiteral("/api/Provider/") + QLatin1String(k.kind),
                   [collection](RouteContext& ctx) { return listPanels(ctx, collection); });
  }
}

}  // namespace brivel::backend
