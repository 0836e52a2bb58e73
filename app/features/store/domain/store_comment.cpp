/*
 * Turns comment replies into StoreComment records and puts them in display order. Shared templates
 * serve both Qt's JSON values and the byte reader's: commentRowsOf finds the row objects in a
 * reply, and commentOf builds one record from a row, using the small text helpers to tell missing
 * values from present ones. Status titles come from the shared code tables, with the server's own
 * name as a fallback. Sorting, hashing and the picture reply's address work separately from that
 * parsing.
 */
#include "app/features/store/domain/store_comment.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>

#include <algorithm>
#include <numeric>
#include <vector>

#include "app/core/status/code_status.h"
#include "app/core/utils/json_read.h"

namespace brivel {

namespace {

// The value's text form; a number as its decimal text, an object or list as compact JSON.
std::optional<QString> commentRawText(const QJsonValue& value) {
  // Null and absent values give no text, while an empty string stays a present, empty text.
  // Callers that want blanks dropped go through commentCleanText.
  switch (value.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined: return std::nullopt;
    case QJsonValue::String: return value.toString();
    case QJsonValue::Bool: return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double: {
      const double d = value.toDouble();
      // Whole numbers go through qint64 because QString::number on a double keeps six significant
      // digits: 1234567 would become "1.23457e+06". A fraction such as 2.5 stays "2.5".
      return d == double(qint64(d)) ? QString::number(qint64(d)) : QString::number(d);
    }
    case QJsonValue::Object: return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    case QJsonValue::Array: return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
  }
  return std::nullopt;
}

// The same from the reply's bytes; the rare object or list goes through Qt's form.
std::optional<QString> commentRawText(const JsonBytesValue& value) {
  if (value.isObject() || value.isArray()) return commentRawText(value.toJsonValue());
  if (value.isUndefined() || value.isNull()) return std::nullopt;
  if (value.isString()) return value.toString();
  if (value.isBool()) return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
  // What remains is a number, and it follows the same whole-number rule as the Qt overload, so
  // both readers give equal texts.
  const double d = value.toDouble();
  return d == double(qint64(d)) ? QString::number(qint64(d)) : QString::number(d);
}

// Trimmed; blank or the word "null" is no text.
template <class V>
std::optional<QString> commentCleanText(const V& value) {
  const QString text = commentRawText(value).value_or(QString()).trimmed();
  if (text.isEmpty() || text == QLatin1String("null")) return std::nullopt;
  return text;
}

// A value that is not an object becomes an empty object of the reader's own type, so callers can
// look up keys without checking first.
template <class V>
auto commentObject(const V& value) {
  return value.isObject() ? value.toObject() : decltype(value.toObject())();
}

// Lets the template hand codeLabelOf Qt values whichever reader it runs on; the byte reader's
// value is converted here.
QJsonValue asQt(const QJsonValue& value) { return value; }
QJsonValue asQt(const JsonBytesValue& value) { return value.toJsonValue(); }

// One body for Qt's objects and the byte reader's (json_bytes.h), so both read alike.
template <class O>
StoreComment commentOf(const O& json) {
  using V = decltype(json.value(QLatin1StringView("")));
  // One pass over the row's keys (sorted, as jsonReadFields reads fastest).
  static constexpr QLatin1StringView kKeys[] = {
      QLatin1StringView("answer"), QLatin1StringView("createDate"), QLatin1StringView("disLikeCount"), QLatin1StringView("id"),
      QLatin1StringView("likeCount"), QLatin1StringView("name"), QLatin1StringView("rate"), QLatin1StringView("status"),
      QLatin1StringView("statusId"), QLatin1StringView("storeId"), QLatin1StringView("text"), QLatin1StringView("user")};
  // The names must follow kKeys entry by entry, since they index the values read for those keys. A
  // new key goes into both lists at the same sorted position; kCount then sizes the array.
  enum { kAnswer, kCreateDate, kDisLike, kId, kLike, kName, kRate, kStatus, kStatusId, kStoreId, kText, kUser, kCount };
  V v[kCount];
  // A default QJsonValue is null, so the slots are set to undefined first, the value that stands
  // for an absent key.
  for (V& each : v) each = V(QJsonValue::Undefined);
  jsonReadFields(json, kKeys, v);
  const auto user = commentObject(v[kUser]);
  const auto status = commentObject(v[kStatus]);
  StoreComment c;
  // Missing id, rate and counts become 0, while statusId and storeId keep their absence.
  c.id = jsonInteger(v[kId]).value_or(0);
  c.name = commentRawText(v[kName]);
  c.text = commentRawText(v[kText]);
  c.rate = jsonInteger(v[kRate]).value_or(0);
  c.statusId = jsonInteger(v[kStatusId]);
  c.createDate = commentRawText(v[kCreateDate]);
  c.answer = commentRawText(v[kAnswer]);
  c.likeCount = jsonInteger(v[kLike]).value_or(0);
  c.disLikeCount = jsonInteger(v[kDisLike]).value_or(0);
  c.storeId = jsonInteger(v[kStoreId]);
  // A missing, empty or non-object user leaves the user fields unset, and displayName then falls
  // back to the comment's own name.
  if (!user.isEmpty()) {
    c.userFullName = commentCleanText(user.value(QLatin1StringView("fullName")));
    if (!c.userFullName) {
      // Trimming the joined text removes the space left by a missing half: no first name and a
      // last name "B" gives " B", then "B". With both missing nothing remains and the name stays
      // unset.
      const QString joined = (commentCleanText(user.value(QLatin1StringView("firstName"))).value_or(QString()) + QLatin1Char(' ') +
                              commentCleanText(user.value(QLatin1StringView("lastName"))).value_or(QString()))
                                 .trimmed();
      if (!joined.isEmpty()) c.userFullName = joined;
    }
    c.userMobile = commentCleanText(user.value(QLatin1StringView("mobile")));
    c.userEmail = commentCleanText(user.value(QLatin1StringView("email")));
    // Ids below 1 count as no picture.
    if (const std::optional<qint64> picture = jsonInteger(user.value(QLatin1StringView("pictureId"))); picture && *picture >= 1)
      c.userPictureId = picture;
  }
  // The code name: the status object's label, else the id ("statusId", else the object's "id").
  const QJsonValue statusObject = v[kStatus].isObject() ? asQt(v[kStatus]) : QJsonValue(QJsonObject());
  const QString code = codeLabelOf(statusObject, asQt(v[kStatusId]));
  // A known code's title wins over the server's wording. With neither a known code nor a non-blank
  // name, the label stays unset.
  if (const std::optional<CodeStatus> known = codeStatus(code)) c.statusLabel = known->title;
  else if (const QString own = status.value(QLatin1StringView("name")).toString().trimmed(); !own.isEmpty()) c.statusLabel = own;
  return c;
}

template <class V>
auto commentRowsOf(const V& body) {
  using O = decltype(body.toObject());
  const O map = commentObject(body);
  const auto data = map.value(QLatin1StringView("data"));
  // The presence of "list" decides, not its content: a null "list" yields no rows even when
  // "items" is filled.
  const auto listOrItems = [](const O& o) {
    return o.contains(QLatin1StringView("list")) ? o.value(QLatin1StringView("list")) : o.value(QLatin1StringView("items"));
  };
  // "data" that is neither a list nor an object, including null, sends the search to the body's
  // own keys. A body that is itself a bare list gives no rows.
  const auto rows = data.isArray() ? data : data.isObject() ? listOrItems(data.toObject()) : listOrItems(map);
  QList<O> out;
  for (const auto& element : rows.toArray())
    if (element.isObject()) out.append(element.toObject());
  return out;
}

}  // namespace

StoreComment StoreComment::parseJson(const QJsonObject& json) { return commentOf(json); }
StoreComment StoreComment::parseJson(const JsonBytesObject& json) { return commentOf(json); }

const QList<QPair<int, QString>>& StoreComment::commentStatusLabels() {
  // Built once, at the first call, and returned by reference afterwards. The three codes must
  // exist in the status table, because the result of codeStatus is dereferenced unchecked.
  static const QList<QPair<int, QString>> labels = [] {
    QList<QPair<int, QString>> out;
    for (const char* code : {"Comment_NotChecked", "Comment_Accept", "Comment_Reject"}) {
      const QString name = QString::fromLatin1(code);
      out.append({codeIdOf(name), codeStatus(name)->title});
    }
    return out;
  }();
  return labels;
}

QString StoreComment::displayName() const {
  if (userFullName && !userFullName->isEmpty()) return *userFullName;
  if (name && !name->isEmpty()) return *name;
  return QStringLiteral("کاربر بریول");
}

QString StoreComment::toString() const {
  const auto shown = [](const auto& v) -> QString {
    if (!v) return QStringLiteral("null");
    // The compile-time branch is needed because QString::number has no overload for text.
    if constexpr (std::is_same_v<std::decay_t<decltype(*v)>, QString>) return *v;
    else return QString::number(*v);
  };
  const QStringList parts{
      QStringLiteral("id: %1").arg(id),         QStringLiteral("name: ") + shown(name),
      QStringLiteral("text: ") + shown(text),   QStringLiteral("rate: %1").arg(rate),
      QStringLiteral("statusId: ") + shown(statusId), QStringLiteral("createDate: ") + shown(createDate),
      QStringLiteral("answer: ") + shown(answer), QStringLiteral("likeCount: %1").arg(likeCount),
      QStringLiteral("disLikeCount: %1").arg(disLikeCount), QStringLiteral("storeId: ") + shown(storeId),
      QStringLiteral("userFullName: ") + shown(userFullName), QStringLiteral("userMobile: ") + shown(userMobile),
      QStringLiteral("userEmail: ") + shown(userEmail), QStringLiteral("userPictureId: ") + shown(userPictureId),
      QStringLiteral("userPictureUrl: ") + shown(userPictureUrl), QStringLiteral("statusLabel: ") + shown(statusLabel),
  };
  return QStringLiteral("StoreComment(") + parts.join(QStringLiteral(", ")) + QLatin1Char(')');
}

// Mobile and email are left out, and an absent text hashes like an empty one. Equal comments still
// hash alike; those differing just in these points collide and are told apart by ==.
size_t qHash(const StoreComment& c, size_t seed) {
  return qHashMulti(seed, c.id, c.name.value_or(QString()), c.text.value_or(QString()), c.rate, c.statusId.value_or(-1),
                    c.createDate.value_or(QString()), c.answer.value_or(QString()), c.likeCount, c.disLikeCount, c.storeId.value_or(-1),
                    c.userFullName.value_or(QString()), c.userPictureId.value_or(-1), c.userPictureUrl.value_or(QString()),
                    c.statusLabel.value_or(QString()));
}

void sortStoreCommentsNewestFirst(QList<StoreComment>& comments) {
  const auto newer = [](const StoreComment& a, const StoreComment& b) { return a.id > b.id; };
  // Equal neighbouring ids pass as sorted, and the const iterators keep a shared list from being
  // copied for the check.
  if (std::is_sorted(comments.cbegin(), comments.cend(), newer)) return;
  std::vector<qsizetype> order(size_t(comments.size()));
  std::iota(order.begin(), order.end(), qsizetype(0));
  // Sorts positions instead of records: ids 3, 9, 9, 5 give the order 1, 2, 3, 0, with the two
  // nines as they were read.
  std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) { return comments[a].id > comments[b].id; });
  QList<StoreComment> sorted;
  sorted.reserve(comments.size());
  // `order` holds each position once, so no record is moved from twice; `comments` is left with
  // emptied records until the assignment below.
  for (const qsizetype i : order) sorted.append(std::move(comments[i]));
  comments = std::move(sorted);
}

QList<QJsonObject> storeCommentRows(const QJsonValue& body) { return commentRowsOf(body); }
QList<JsonBytesObject> storeCommentRows(const JsonBytesValue& body) { return commentRowsOf(body); }

std::optional<QString> storeCommentPicturePath(const QJsonValue& body) {
  const QJsonObject map = commentObject(body);
  const QJsonValue data = map.value(QLatin1StringView("data"));
  // An empty "data" object is passed over, so its reply is searched at the top level.
  const QJsonObject source = data.isObject() && !data.toObject().isEmpty() ? data.toObject() : map;
  for (const char* key : {"url", "path", "filePath"}) {
    const QJsonValue value = source.value(QLatin1StringView(key));
    if (value.isNull() || value.isUndefined()) continue;
    const QString text = commentRawText(value).value_or(QString()).trimmed();
    // The first key that is not null settles the result: a blank "url" gives none even if "path"
    // has a text.
    if (text.isEmpty()) return std::nullopt;
    return text;
  }
  return std::nullopt;
}

}  // namespace brivel
