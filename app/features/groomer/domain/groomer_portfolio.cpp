/*
 * Converts portfolio posts, pictures and comments from the server's JSON, and posts back into a
 * request body. Reading is lenient: a missing number becomes 0, and optional ids become empty
 * unless they are positive. Writing sends only the editable part of a post, leaving out counts,
 * names and approval.
 */
#include "app/features/groomer/domain/groomer_portfolio.h"

#include <QJsonArray>

#include "app/core/network/dio_client.h"
#include "app/core/utils/json_read.h"

namespace brivel {
namespace {

QJsonValue at(const QJsonObject& json, const char* key) { return json.value(QLatin1StringView(key)); }
qint64 integer(const QJsonValue& value) { return jsonInteger(value).value_or(0); }
// True when absent or null.
bool flagOrTrue(const QJsonValue& value) { return value.isNull() || value.isUndefined() ? true : jsonFlag(value); }
// Treats zero and negative ids as no id: 5 stays 5, while 0, -3 or a missing value gives nullopt.
std::optional<qint64> positive(const QJsonValue& value) {
  const qint64 id = integer(value);
  return id >= 1 ? std::optional(id) : std::nullopt;
}

}  // namespace

PortfolioPicture PortfolioPicture::fromJson(const QJsonObject& json) {
  PortfolioPicture p;
  p.pictureId = integer(at(json, "pictureId"));
  // The url is set only when a picture path can be read, and is empty when no file address can be
  // made from it.
  if (const std::optional<QString> path = jsonPicturePath(at(json, "picture"))) p.url = DioClient::fileUrl(*path).value_or(QString());
  p.kind = int(integer(at(json, "kind")));
  p.label = jsonText(at(json, "label"));
  return p;
}

PortfolioPicture PortfolioPicture::withKind(int newKind) const {
  PortfolioPicture copy = *this;
  copy.kind = newKind;
  return copy;
}

QString PortfolioPicture::kindText(int kind) {
  switch (kind) {
    case kOrdinary: return QStringLiteral("معمولی");
    case kBefore: return QStringLiteral("قبل");
    case kAfter: return QStringLiteral("بعد");
    case kVideo: return QStringLiteral("ویدئو");
    // An unknown kind gives a null string, so callers get no label instead of a wrong one.
    default: return {};
  }
}

PortfolioPost PortfolioPost::fromJson(const QJsonObject& json) {
  PortfolioPost p;
  p.id = integer(at(json, "id"));
  p.caption = jsonText(at(json, "caption"));
  p.petId = positive(at(json, "petId"));
  p.groomerServiceId = positive(at(json, "groomerServiceId"));
  p.serviceName = jsonText(at(json, "serviceName"));
  p.petName = jsonText(at(json, "petName"));
  // A missing or non-array value reads as an empty list, and entries that are not objects are
  // skipped.
  for (const QJsonValue& picture : at(json, "pictures").toArray())
    if (picture.isObject()) p.pictures.append(PortfolioPicture::fromJson(picture.toObject()));
  p.likeCount = integer(at(json, "likeCount"));
  p.commentCount = integer(at(json, "commentCount"));
  // A reply without these flags counts as approved and active; only a value that is present can
  // turn them off.
  p.approved = flagOrTrue(at(json, "approved"));
  p.active = flagOrTrue(at(json, "active"));
  p.approvalValue = jsonText(at(json, "approvalValue"));
  return p;
}

QJsonObject PortfolioPost::toInput(qint64 groomerId) const {
  QJsonObject body;
  // The id is left out for a new post. This is the same id > 0 test by which savePost() chooses
  // between PUT and POST, so the two must stay in step.
  if (id > 0) body.insert(QStringLiteral("id"), id);
  body.insert(QStringLiteral("groomerId"), groomerId);
  body.insert(QStringLiteral("caption"), caption);
  // An unset id is sent as an explicit JSON null, so the key is present in every body.
  body.insert(QStringLiteral("petId"), petId ? QJsonValue(*petId) : QJsonValue());
  body.insert(QStringLiteral("groomerServiceId"), groomerServiceId ? QJsonValue(*groomerServiceId) : QJsonValue());
  QJsonArray list;
  for (const PortfolioPicture& p : pictures)
    list.append(QJsonObject{{QStringLiteral("pictureId"), p.pictureId}, {QStringLiteral("kind"), p.kind}, {QStringLiteral("label"), p.label}});
  body.insert(QStringLiteral("pictures"), list);
  return body;
}

// Keeps list order and duplicates, which savePost() relies on when it compares a sent post with
// the stored ones.
QList<qint64> PortfolioPost::pictureIds() const {
  QList<qint64> ids;
  for (const PortfolioPicture& p : pictures) ids.append(p.pictureId);
  return ids;
}

PortfolioComment PortfolioComment::fromJson(const QJsonObject& json) {
  // Filled by position, so the order here must follow the order of the struct's fields.
  return {integer(at(json, "id")), jsonText(at(json, "text")), jsonText(at(json, "userName"))};
}

}  // namespace brivel
