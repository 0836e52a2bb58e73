// The groomer's portfolio: a salon's posts (paged), a post's save and delete, a post's comments
// (paged) and a comment's delete. A provider reaches only its own salons' posts; another's is 404.
#include "backend/envelope.h"
#include "backend/routes/paging.h"
#include "backend/routes/routes.h"

#include <QJsonArray>

namespace brivel::backend {
namespace {

// Lets a provider manage the portfolio posts of its salons and the comments under them. Ownership
// is not stored on a post or comment but followed through the rows: a comment names its post, a
// post its salon, and a salon its provider. ownsSalon makes the final comparison and ownPost leads
// to it from a post. Both fill in the refusal that the handler returns, so these checks have to
// run before the store is changed.
const QString kPosts = QStringLiteral("groomer_portfolio_posts");
const QString kComments = QStringLiteral("groomer_portfolio_comments");
const QString kPostMissing = QStringLiteral("نمونه‌کار پیدا نشد.");
const QString kSalonMissing = QStringLiteral("آرایشگاه پیدا نشد.");
const QString kBadPictures = QStringLiteral("حداقل یک و حداکثر ۱۰ تصویر لازم است.");

qint64 portfolioId(const QJsonValue& v) { return v.isDouble() ? qint64(v.toDouble()) : v.toString().trimmed().toLongLong(); }

// Writes refusal only when it returns false. An account whose role is refused gets 403, while a
// missing salon and another provider's salon both get the same 404.
bool ownsSalon(RouteContext& ctx, qint64 salonId, HttpResponse* refusal) {
  bool refused = false;
  const qint64 provider = roleWorkingProvider(ctx, &refused);
  if (refused) {
    *refusal = failure(403, text::forbidden);
    return false;
  }
  const std::optional<QJsonObject> salon = ctx.store().byId(QStringLiteral("groomers"), salonId);
  // The provider <= 0 test keeps an account without a provider from matching a salon whose
  // providerId is missing, since both would read as 0.
  if (!salon || provider <= 0 || portfolioId(salon->value(QStringLiteral("providerId"))) != provider) {
    *refusal = failure(404, kSalonMissing);
    return false;
  }
  return true;
}

// Looks the post up first, because its stored groomerId, not one from the request, decides which
// salon must belong to the provider.
std::optional<QJsonObject> ownPost(RouteContext& ctx, qint64 id, HttpResponse* refusal) {
  const std::optional<QJsonObject> post = ctx.store().byId(kPosts, id);
  if (!post) {
    *refusal = failure(404, kPostMissing);
    return std::nullopt;
  }
  if (!ownsSalon(ctx, portfolioId(post->value(QStringLiteral("groomerId"))), refusal)) return std::nullopt;
  return post;
}

HttpResponse listPosts(RouteContext& ctx) {
  const qint64 salon = ctx.query(QStringLiteral("groomerId")).toLongLong();
  HttpResponse refusal;
  if (!ownsSalon(ctx, salon, &refusal)) return refusal;
  const QList<QJsonObject> rows = ctx.store().where(kPosts, [&](const QJsonObject& p) { return portfolioId(p.value(QStringLiteral("groomerId"))) == salon; });
  return ok(pageOf(rows, ctx, 100));
}

// Serves both POST and PUT. The salon named in the body is checked for both, and a PUT also checks
// the salon the stored post belongs to, so a post can move only between salons of the same
// provider.
HttpResponse savePost(RouteContext& ctx) {
  const QJsonObject body = ctx.body();
  const qint64 salon = portfolioId(body.value(QStringLiteral("groomerId")));
  HttpResponse refusal;
  if (!ownsSalon(ctx, salon, &refusal)) return refusal;
  const QJsonArray pictures = body.value(QStringLiteral("pictures")).toArray();
  // Accepts 1 to 10 pictures. A missing or non-array value reads as an empty array and is refused
  // here as well.
  if (pictures.isEmpty() || pictures.size() > 10) return failure(400, kBadPictures);
  if (body.value(QStringLiteral("caption")).toString().size() > 2000) return failure(400, text::badBody);
  QJsonObject fields{{QStringLiteral("groomerId"), salon}, {QStringLiteral("pictures"), pictures}};
  // Only named keys are taken from the body, so a client cannot set the counters. Inserting an
  // undefined value into a QJsonObject adds no key, so a field missing from the body is left out
  // of the patch.
  for (const char* key : {"caption", "petId", "groomerServiceId"}) fields.insert(QLatin1String(key), body.value(QLatin1String(key)));
  if (ctx.request().method == "POST") {
    // The counters start at zero on creation only; an edit leaves them out of its patch.
    fields.insert(QStringLiteral("likeCount"), 0);
    fields.insert(QStringLiteral("commentCount"), 0);
    const QJsonObject stored = ctx.store().insert(kPosts, fields);
    return ok(QJsonObject{{QStringLiteral("id"), Store::idOf(stored)}});
  }
  const qint64 id = portfolioId(body.value(QStringLiteral("id")));
  if (!ownPost(ctx, id, &refusal)) return refusal;
  ctx.store().update(kPosts, id, fields);
  return ok(QJsonValue::Null);
}

HttpResponse deletePost(RouteContext& ctx) {
  const qint64 id = ctx.query(QStringLiteral("id")).toLongLong();
  HttpResponse refusal;
  if (!ownPost(ctx, id, &refusal)) return refusal;
  ctx.store().remove(kPosts, id);
  return ok(QJsonValue::Null);
}

HttpResponse listComments(RouteContext& ctx) {
  const qint64 post = ctx.query(QStringLiteral("postId")).toLongLong();
  // Ids are compared through portfolioId, so a postId stored as a number or as text matches alike.
  const QList<QJsonObject> rows = ctx.store().where(kComments, [&](const QJsonObject& c) { return portfolioId(c.value(QStringLiteral("postId"))) == post; });
  return ok(pageOf(rows, ctx, 100));
}

HttpResponse deleteComment(RouteContext& ctx) {
  const qint64 id = ctx.query(QStringLiteral("id")).toLongLong();
  const std::optional<QJsonObject> comment = ctx.store().byId(kComments, id);
  HttpResponse refusal;
  if (!comment) return failure(404, kPostMissing);
  // The comment's own row supplies the post id, and ownPost then checks the salon, so only the
  // provider owning the post's salon gets as far as the removal.
  if (!ownPost(ctx, portfolioId(comment->value(QStringLiteral("postId"))), &refusal)) return refusal;
  ctx.store().remove(kComments, id);
  return ok(QJsonValue::Null);
}

}  // namespace

void registerGroomerPortfolioRoutes(const Routes& routes) {
  Router& api = routes.api;
  api.get(QStringLiteral("/api/Provider/GroomerPortfolio"), listPosts);
  api.post(QStringLiteral("/api/Provider/GroomerPortfolio"), savePost);
  api.put(QStringLiteral("/api/Provider/GroomerPortfolio"), savePost);
  api.del(QStringLiteral("/api/Provider/GroomerPortfolio"), deletePost);
  api.get(QStringLiteral("/api/GroomerPortfolio/Comments"), listComments);
  api.del(QStringLiteral("/api/Provider/GroomerPortfolio/Comment"), deleteComment);
}

}  // namespace brivel::backend
