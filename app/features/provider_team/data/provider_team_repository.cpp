/*
 * Turns the team endpoints' JSON into memberships, invites, staff and roles, and sends the changes
 * back. The requests all pass through call(), which converts HTTP errors and refused answers into
 * ApiFailure and unwraps the payload; the list reads then pass it through providerTeamRows and a
 * fromJson. Staff, role and permission requests first check that no provider is being acted for,
 * while memberships and invites skip that check. refreshActingMembership builds on the membership
 * read to update or end the acting state, guarded by a flag shared by its callers.
 */
#include "app/features/provider_team/data/provider_team_repository.h"

#include <QJsonDocument>
#include <QSet>

#include <limits>

#include <algorithm>

#include "app/core/network/api_failure.h"
#include "app/core/network/http/http_client.h"
#include "app/core/utils/json_read.h"
#include "app/core/utils/state_error.h"

namespace brivel {

namespace {

// A plain function: g++ 12 corrupts a coroutine that throws inside a catch
// handler.
[[noreturn]] void raiseTeamFailure(std::exception_ptr failure,
                                   const QString &fallback) {
  // Rethrowing recovers the exception's type. An HttpError becomes an ApiFailure carrying the
  // fallback text; any other exception is not caught here and reaches the caller unchanged.
  try {
    std::rethrow_exception(failure);
  } catch (const HttpError &error) {
    throw ApiFailure::fromDio(error, fallback);
  }
}

bool refused(const HttpResponse &response) {
  // Only a literal false counts as a refusal. An answer without isSuccess, with null, or with the
  // text "false" passes as successful.
  return response.data.isObject() &&
         response.data.toObject().value(QStringLiteral("isSuccess")) ==
             QJsonValue(false);
}

// The value under `key`, or under `alternative` when the first is missing or
// null.
QJsonValue either(const QJsonObject &row, const char *key,
                  const char *alternative) {
  // An empty string or 0 under the first key counts as present and hides the alternative. The
  // alternative's value is returned as found, so the result can still be undefined or null and
  // callers with a third source test for that.
  const QJsonValue v = row.value(QLatin1String(key));
  if (!v.isUndefined() && !v.isNull())
    return v;
  return alternative ? row.value(QLatin1String(alternative)) : QJsonValue();
}

int integerOf(const QJsonValue &v) {
  const std::optional<qint64> n = jsonInteger(v);
  // A number outside int's range becomes 0 instead of wrapping, so 3000000000 gives 0, the same as
  // a value that is no integer.
  if (!n || *n < std::numeric_limits<int>::min() ||
      *n > std::numeric_limits<int>::max())
    return 0;
  return int(*n);
}

QJsonObject objectOf(const QJsonValue &v) {
  return v.isObject() ? v.toObject() : QJsonObject();
}

bool sameProvider(const std::optional<ProviderMembership> &a,
                  const std::optional<ProviderMembership> &b) {
  // Two absent memberships count as the same and one absent as different. Otherwise the provider
  // id alone decides, so a membership whose other details changed is still the same provider.
  if (!a || !b)
    return !a && !b;
  return a->providerId() == b->providerId();
}

QString flag(bool on) {
  return on ? QStringLiteral("true") : QStringLiteral("false");
}

void walkKeys(const QJsonValue &node, QStringList &out, QSet<QString> &seen,
              int depth) {
  // Deeper than any catalogue nests; keeps a hostile answer from exhausting the
  // stack.
  if (depth > 64)
    return;
  if (node.isArray()) {
    for (const QJsonArray list = node.toArray(); const QJsonValue &item : list)
      walkKeys(item, out, seen, depth + 1);
  } else if (node.isObject()) {
    // Only an object's values are visited; a permission key used as a property name is not
    // collected.
    for (const QJsonObject object = node.toObject();
         const QJsonValue &item : object)
      walkKeys(item, out, seen, depth + 1);
  } else if (node.isString()) {
    const QString text = node.toString();
    // Checking seen first skips the pattern match for repeats, and out keeps the keys in the order
    // they are first met.
    if (!seen.contains(text) && permissionKeyPattern().match(text).hasMatch()) {
      seen.insert(text);
      out.append(text);
    }
  }
}

// Shared by every call of refreshActingMembership. It is a plain bool with no locking, so those
// calls must stay on one thread.
bool refreshRunning = false;

} // namespace

// --- Records
// -------------------------------------------------------------------------------------

ProviderInvite ProviderInvite::fromJson(const QJsonObject &row) {
  ProviderInvite invite;
  // Ends up 0 when neither key holds a usable integer; the row is kept all the same.
  invite.id = integerOf(either(row, "id", "providerUserId"));
  invite.providerName = jsonText(row.value(QStringLiteral("providerName")));
  if (invite.providerName.isEmpty())
    invite.providerName = QStringLiteral("یک ارائه\u200cدهنده");
  invite.roleName = jsonText(either(row, "roleName", "providerUserRoleName"));
  return invite;
}

ProviderStaffMember ProviderStaffMember::fromJson(const QJsonObject &row) {
  ProviderStaffMember member;
  const QJsonObject user = objectOf(row.value(QStringLiteral("user")));
  const QJsonObject role = objectOf(either(row, "providerUserRole", "role"));
  // Prefers a field on the row itself and falls back to the nested user object. An empty string on
  // the row still wins, as only a missing or null value falls through.
  const auto fromUser = [&](const char *key) {
    const QJsonValue own = row.value(QLatin1String(key));
    return jsonText(!own.isUndefined() && !own.isNull()
                        ? own
                        : user.value(QLatin1String(key)));
  };
  member.name = jsonText(either(row, "fullName", "userFullName"));
  // Without a full name the parts are joined: a row whose user holds firstName "A" and lastName
  // "B" gives "A B", and a single part loses the extra space.
  if (member.name.isEmpty())
    member.name =
        (fromUser("firstName") + QLatin1Char(' ') + fromUser("lastName"))
            .trimmed();
  member.id = integerOf(row.value(QStringLiteral("id")));
  QJsonValue mobile = either(row, "mobile", "userMobile");
  if (mobile.isUndefined() || mobile.isNull())
    mobile = user.value(QStringLiteral("mobile"));
  member.mobile = jsonText(mobile);
  // The role id may sit flat on the row or inside the nested role object; the flat one wins. The
  // role name below follows the same order.
  QJsonValue roleId = row.value(QStringLiteral("providerUserRoleId"));
  if (roleId.isUndefined() || roleId.isNull())
    roleId = role.value(QStringLiteral("id"));
  member.roleId = integerOf(roleId);
  QJsonValue roleName = either(row, "roleName", "providerUserRoleName");
  if (roleName.isUndefined() || roleName.isNull())
    roleName = role.value(QStringLiteral("name"));
  member.roleName = jsonText(roleName);
  // Anything but a real boolean leaves the field at its default, so a missing answer is not read
  // as a rejection or an acceptance here.
  const QJsonValue accepted = either(row, "userAccept", "accepted");
  if (accepted.isBool())
    member.accepted = accepted.toBool();
  // A member is inactive only on a literal false; a missing or null value counts as active.
  member.active = row.value(QStringLiteral("active")) != QJsonValue(false);
  return member;
}

ProviderRole ProviderRole::fromJson(const QJsonObject &row) {
  ProviderRole role;
  role.id = integerOf(row.value(QStringLiteral("id")));
  role.name = jsonText(row.value(QStringLiteral("name")));
  role.description = jsonText(row.value(QStringLiteral("description")));
  QSet<QString> seen;
  // Entries may be plain strings or objects holding the key. Empty texts and repeats are dropped
  // and the first appearance sets the order. Keys are not checked against permissionKeyPattern, so
  // unfamiliar ones survive.
  for (const QJsonArray list =
           providerTeamRows(either(row, "permissionKeys", "permissions"));
       const QJsonValue &entry : list) {
    QJsonValue key = entry;
    if (entry.isObject())
      key = either(entry.toObject(), "key", "permissionKey");
    const QString text = jsonText(key);
    if (!text.isEmpty() && !seen.contains(text)) {
      seen.insert(text);
      role.permissionKeys.append(text);
    }
  }
  role.userCount = integerOf(row.value(QStringLiteral("userCount")));
  // The opposite default to a member's active state: anything other than a literal true makes this
  // an ordinary role.
  role.isTemplate = row.value(QStringLiteral("isTemplate")) == QJsonValue(true);
  role.scope = jsonText(row.value(QStringLiteral("scope")));
  role.priority = integerOf(row.value(QStringLiteral("priority")));
  return role;
}

QJsonArray providerTeamRows(const QJsonValue &answer) {
  // Accepts a bare array or an object wrapping one. The wrapper names are tried in order and a
  // value that is no array is passed over, so {"list":null,"items":[1]} gives [1]. Any other shape
  // yields an empty array, which callers cannot tell from an empty list.
  if (answer.isArray())
    return answer.toArray();
  if (!answer.isObject())
    return {};
  const QJsonObject object = answer.toObject();
  for (const char *key : {"list", "items", "data"})
    if (const QJsonValue v = object.value(QLatin1String(key)); v.isArray())
      return v.toArray();
  return {};
}

// --- Vocabulary
// ----------------------------------------------------------------------------------

const QRegularExpression &permissionKeyPattern() {
  // Three dot-separated parts, the last being exactly View or Manage: "Store.Order.View" matches,
  // while "Store.Order.Edit" and "Store.View" do not. Built once on first use and shared
  // afterwards.
  static const QRegularExpression pattern(
      QStringLiteral("^[A-Za-z]+\\.[A-Za-z]+\\.(View|Manage)$"));
  return pattern;
}

const QList<std::pair<QString, QString>> &scopeLabels() {
  // The order of the rows matters, since scopeOrder returns the areas in this sequence. Moving a
  // row changes that order as well as the label list.
  static const QList<std::pair<QString, QString>> table = {
      {QStringLiteral("Store"), QStringLiteral("فروشگاه")},
      {QStringLiteral("Clinic"), QStringLiteral("کلینیک")},
      {QStringLiteral("Groomer"), QStringLiteral("آرایشگاه")},
      {QStringLiteral("Coach"), QStringLiteral("مربی")},
      {QStringLiteral("Pansion"), QStringLiteral("پانسیون")},
      {QStringLiteral("School"), QStringLiteral("مدرسه")},
  };
  return table;
}

const QList<std::pair<QString, QString>> &moduleLabels() {
  static const QList<std::pair<QString, QString>> table = {
      {QStringLiteral("Profile"), QStringLiteral("مشخصات و تنظیمات")},
      {QStringLiteral("Product"), QStringLiteral("محصولات")},
      {QStringLiteral("Order"), QStringLiteral("سفارش\u200cها")},
      {QStringLiteral("Discount"), QStringLiteral("تخفیف\u200cها")},
      {QStringLiteral("Review"), QStringLiteral("نظرات")},
      {QStringLiteral("Finance"), QStringLiteral("مالی")},
      {QStringLiteral("Service"), QStringLiteral("خدمات")},
      {QStringLiteral("Reserve"), QStringLiteral("رزروها")},
      {QStringLiteral("Consultation"), QStringLiteral("مشاوره آنلاین")},
      {QStringLiteral("Staff"), QStringLiteral("پرسنل")},
      {QStringLiteral("Portfolio"), QStringLiteral("نمونهکارها")},
      {QStringLiteral("Course"), QStringLiteral("دوره\u200cها")},
  };
  return table;
}

namespace {
std::optional<QString> labelIn(const QList<std::pair<QString, QString>> &table,
                               const QString &name) {
  for (const auto &[key, label] : table)
    if (key == name)
      return label;
  // An unknown name gives no label instead of an empty one, leaving the caller to choose what to
  // show.
  return std::nullopt;
}
} // namespace

std::optional<QString> scopeLabel(const QString &area) {
  return labelIn(scopeLabels(), area);
}
std::optional<QString> moduleLabel(const QString &module) {
  return labelIn(moduleLabels(), module);
}

QStringList scopeOrder() {
  QStringList order;
  // Derived from the label table so that a new area needs adding in one place only.
  for (const auto &[area, label] : scopeLabels())
    order.append(area);
  return order;
}

QStringList permissionKeysIn(const QJsonValue &node) {
  // The answer's nesting does not matter: walkKeys searches it from depth 0 and keeps any string
  // shaped like a permission key, each once.
  QStringList out;
  QSet<QString> seen;
  walkKeys(node, out, seen, 0);
  return out;
}

QList<ProviderRole> sortProviderRoles(QList<ProviderRole> roles,
                                      const QStringList &order) {
  const auto position = [&order](const ProviderRole &role) {
    // A scope missing from the order gets the position after the last known one, so its templates
    // follow the known areas.
    const qsizetype at = order.indexOf(role.scope);
    return at < 0 ? order.size() : at;
  };
  // Templates come first, by area and then rising priority; other roles follow in their incoming
  // order. With the order Store, Clinic, the input Clinic 1, own role X, Store 2, Store 1 becomes
  // Store 1, Store 2, Clinic 1, X.
  std::stable_sort(roles.begin(), roles.end(),
                   [&](const ProviderRole &a, const ProviderRole &b) {
                     if (a.isTemplate != b.isTemplate)
                       return a.isTemplate;
                     // Two ordinary roles compare as equal, and the stable sort then keeps them as
                     // they came. A plain sort could shuffle them.
                     if (!a.isTemplate)
                       return false;
                     const qsizetype pa = position(a), pb = position(b);
                     if (pa != pb)
                       return pa < pb;
                     return a.priority < b.priority;
                   });
  return roles;
}

namespace {
// The fallback texts handed to call(), which passes them on when it builds an ApiFailure.
const QString kMembershipsFailed = QStringLiteral("دریافت عضویت\u200cها انجام نشد.");
const QString kLeaveFailed = QStringLiteral("ترک همکاری انجام نشد.");
const QString kInvitesFailed = QStringLiteral("دریافت دعوت\u200cها انجام نشد.");
const QString kAnswerFailed = QStringLiteral("پاسخ به دعوت انجام نشد.");
const QString kStaffFailed = QStringLiteral("دریافت ادمین\u200cها انجام نشد.");
const QString kInviteFailed = QStringLiteral("دعوت ادمین انجام نشد.");
const QString kDeleteStaffFailed = QStringLiteral("حذف ادمین انجام نشد.");
const QString kEnableFailed = QStringLiteral("فعالسازی انجام نشد.");
const QString kDisableFailed = QStringLiteral("غیرفعالسازی انجام نشد.");
const QString kChangeRoleFailed = QStringLiteral("تغییر نقش انجام نشد.");
const QString kRolesFailed = QStringLiteral("دریافت نقش\u200cها انجام نشد.");
const QString kSaveRoleFailed = QStringLiteral("ذخیره\u200cی نقش انجام نشد.");
const QString kDeleteRoleFailed = QStringLiteral("حذف نقش انجام نشد.");
const QString kKeysFailed = QStringLiteral("دریافت دسترسی\u200cها انجام نشد.");
const QString kSuffixActive = QStringLiteral("/Active");
const QString kSuffixRole = QStringLiteral("/Role");
} // namespace

// --- Requests
// ------------------------------------------------------------------------------------

ProviderTeamRepository::ProviderTeamRepository(HttpClient &client,
                                               const ProviderActing *acting)
    : client_(client), acting_(acting ? acting : &ProviderActing::instance()) {}

// The path, fallback, body and query are taken by value because the coroutine suspends: its own
// copies stay valid even after the caller's temporaries have gone.
QCoro::Task<QJsonValue>
ProviderTeamRepository::call(Method method, QString path, QString fallback,
                             RequestBody sent, QueryItems items) {
  std::exception_ptr failure;
  HttpResponse response;
  try {
    switch (method) {
    case Method::get:
      // A read carries no body, so whatever was passed in sent is ignored for this method.
      response = co_await client_.get(path, items);
      break;
    case Method::post:
      response = co_await client_.post(path, sent, items);
      break;
    case Method::put:
      response = co_await client_.put(path, sent, items);
      break;
    case Method::del:
      response = co_await client_.del(path, sent, items);
      break;
    }
  } catch (...) {
    // The exception is only stored here and raised after the handler has ended, because throwing
    // from inside a catch block is what raiseTeamFailure's note warns about.
    failure = std::current_exception();
  }
  if (failure)
    raiseTeamFailure(failure, fallback);
  if (refused(response))
    throw ApiFailure::fromResponse(response, fallback);
  // Unwraps one envelope: {"isSuccess":true,"data":[1]} returns [1], and an answer without a data
  // key is returned whole. A data key holding null returns null, which the list readers turn into
  // an empty list.
  if (response.data.isObject() &&
      response.data.toObject().contains(QStringLiteral("data")))
    co_return response.data.toObject().value(QStringLiteral("data"));
  co_return response.data;
}

void ProviderTeamRepository::refuseWhileActing() const {
  // Callers run this before building their request, so nothing is sent while acting. Inside a
  // coroutine the StateError reaches whoever awaits the task.
  if (acting_->isActing())
    throw StateError(kNotWhileActing);
}

QCoro::Task<QList<ProviderMembership>> ProviderTeamRepository::memberships() {
  // There is no acting check here on purpose of use: refreshActingMembership calls this while
  // acting, and a check would make each refresh fail.
  QList<ProviderMembership> out;
  const QJsonValue answer =
      co_await call(Method::get, kMembershipPath, kMembershipsFailed);
  // Entries that are not objects are skipped without an error, as in the other list reads. The
  // named const copy keeps the array alive for the loop and avoids detaching it.
  for (const QJsonArray list = providerTeamRows(answer);
       const QJsonValue &row : list)
    if (row.isObject())
      out.append(ProviderMembership::fromJson(row.toObject()));
  co_return out;
}

QCoro::Task<void> ProviderTeamRepository::leave(int providerUserId) {
  // The id travels in the query and the body stays empty, as with the other deletions here.
  const QueryItems query{
      {QStringLiteral("id"), QString::number(providerUserId)}};
  co_await call(Method::del, kMembershipPath, kLeaveFailed, RequestBody(),
                query);
}

QCoro::Task<QList<ProviderInvite>> ProviderTeamRepository::invites() {
  QList<ProviderInvite> out;
  const QJsonValue answer =
      co_await call(Method::get, kInvitePath, kInvitesFailed);
  for (const QJsonArray list = providerTeamRows(answer);
       const QJsonValue &row : list)
    if (row.isObject())
      out.append(ProviderInvite::fromJson(row.toObject()));
  co_return out;
}

QCoro::Task<void> ProviderTeamRepository::answerInvite(int id, bool accept) {
  // Accepting and declining are the same request and differ only in the accept flag.
  const QueryItems query{{QStringLiteral("id"), QString::number(id)},
                         {QStringLiteral("accept"), flag(accept)}};
  co_await call(Method::put, kInvitePath, kAnswerFailed, RequestBody(), query);
}

QCoro::Task<QList<ProviderStaffMember>> ProviderTeamRepository::staff() {
  refuseWhileActing();
  QList<ProviderStaffMember> out;
  const QJsonValue answer =
      co_await call(Method::get, kStaffPath, kStaffFailed);
  for (const QJsonArray list = providerTeamRows(answer);
       const QJsonValue &row : list)
    if (row.isObject())
      out.append(ProviderStaffMember::fromJson(row.toObject()));
  co_return out;
}

QCoro::Task<void> ProviderTeamRepository::invite(QString mobile, int roleId) {
  refuseWhileActing();
  // Just the mobile number's surrounding spaces are removed; its format is not checked here.
  const RequestBody body =
      QJsonValue(QJsonObject{{QStringLiteral("mobile"), mobile.trimmed()},
                             {QStringLiteral("providerUserRoleId"), roleId}});
  co_await call(Method::post, kStaffPath, kInviteFailed, body);
}

QCoro::Task<void> ProviderTeamRepository::deleteStaff(int id) {
  refuseWhileActing();
  const QueryItems query{{QStringLiteral("id"), QString::number(id)}};
  co_await call(Method::del, kStaffPath, kDeleteStaffFailed, RequestBody(),
                query);
}

QCoro::Task<void> ProviderTeamRepository::setActive(int id, bool active) {
  refuseWhileActing();
  const QueryItems query{{QStringLiteral("id"), QString::number(id)},
                         {QStringLiteral("active"), flag(active)}};
  // One endpoint serves both directions, so the flag also picks the failure text that fits what
  // was attempted.
  co_await call(Method::put, kStaffPath + kSuffixActive,
                active ? kEnableFailed : kDisableFailed, RequestBody(), query);
}

QCoro::Task<void> ProviderTeamRepository::changeRole(int id, int roleId) {
  refuseWhileActing();
  // Unlike setActive, this sends the member's id in the JSON body rather than in the query.
  const RequestBody body =
      QJsonValue(QJsonObject{{QStringLiteral("id"), id},
                             {QStringLiteral("providerUserRoleId"), roleId}});
  co_await call(Method::put, kStaffPath + kSuffixRole, kChangeRoleFailed, body);
}

QCoro::Task<QList<ProviderRole>> ProviderTeamRepository::roles() {
  refuseWhileActing();
  QList<ProviderRole> out;
  const QJsonValue answer = co_await call(Method::get, kRolePath, kRolesFailed);
  for (const QJsonArray list = providerTeamRows(answer);
       const QJsonValue &row : list)
    if (row.isObject())
      out.append(ProviderRole::fromJson(row.toObject()));
  co_return out;
}

QByteArray ProviderTeamRepository::roleBody(int id, const QString &name,
                                            const QString &description,
                                            QStringList permissionKeys) {
  // Written by hand: QJsonObject would sort the keys, and the body goes out in
  // its own order.
  const auto encoded = [](const QJsonValue &value) {
    // QJsonDocument takes an array or object at its root, so a single value is wrapped in an array
    // and the outer brackets are cut off: the text a"b becomes ["a\"b"] and then "a\"b", quoted
    // and escaped.
    const QByteArray list =
        QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return list.mid(1, list.size() - 2);
  };
  // Removing repeats and sorting makes the body the same however the keys were picked:
  // Store.Order.View, Store.Order.Manage, Store.Order.View goes out as Store.Order.Manage,
  // Store.Order.View.
  permissionKeys.removeDuplicates();
  std::sort(permissionKeys.begin(), permissionKeys.end());
  QByteArray body("{");
  // A new role carries no id. This test must agree with saveRole's choice of method: 0 or less
  // means no id and a POST, 1 or more an id and a PUT.
  if (id > 0)
    body += "\"id\":" + QByteArray::number(id) + ',';
  body += "\"name\":" + encoded(name.trimmed()) +
          ",\"description\":" + encoded(description.trimmed()) +
          ",\"permissionKeys\":" +
          QJsonDocument(QJsonArray::fromStringList(permissionKeys))
              .toJson(QJsonDocument::Compact) +
          '}';
  return body;
}

QCoro::Task<void> ProviderTeamRepository::saveRole(int id, QString name,
                                                   QString description,
                                                   QStringList permissionKeys) {
  refuseWhileActing();
  // Sent as raw bytes with an explicit content type, so the key order written by roleBody is kept.
  const RequestBody body =
      RawBody{roleBody(id, name, description, std::move(permissionKeys)),
              QStringLiteral("application/json")};
  const Method method = id < 1 ? Method::post : Method::put;
  co_await call(method, kRolePath, kSaveRoleFailed,
                body);
}

QCoro::Task<void> ProviderTeamRepository::deleteRole(int id) {
  refuseWhileActing();
  const QueryItems query{{QStringLiteral("id"), QString::number(id)}};
  co_await call(Method::del, kRolePath, kDeleteRoleFailed, RequestBody(),
                query);
}

QCoro::Task<QStringList> ProviderTeamRepository::permissionKeys() {
  refuseWhileActing();
  const QJsonValue answer =
      co_await call(Method::get, kPermissionPath, kKeysFailed);
  // Takes the whole answer instead of going through providerTeamRows, as the keys may be nested at
  // several levels.
  co_return permissionKeysIn(answer);
}

// --- The acting membership
// -------------------------------------------------------------------------

QCoro::Task<void>
refreshActingMembership(HttpClient &client, ProviderActing &acting,
                        std::function<void(const QString &)> goTo) {
  // A second call during a running refresh returns at once instead of waiting for the first. The
  // client and the acting state are held by reference and must outlive the request.
  if (!acting.isActing() || refreshRunning)
    co_return;
  refreshRunning = true;
  const std::optional<ProviderMembership> before = acting.membership();
  try {
    ProviderTeamRepository repository(client, &acting);
    const QList<ProviderMembership> fresh = co_await repository.memberships();
    // The user may have left or switched provider while the request ran. The answer then no longer
    // concerns the current state and is dropped.
    if (sameProvider(before, acting.membership())) {
      std::optional<ProviderMembership> match;
      for (const ProviderMembership &m : fresh)
        if (m.providerId() == before->providerId()) {
          match = m;
          break;
        }
      if (match) {
        // Entering again with the fresh record brings in changed details of the same provider.
        acting.enter(match);
      } else {
        // The provider is no longer in the list, so acting ends before the navigation, and the
        // target page is opened with the acting state already cleared. Without a goTo callback
        // only the state changes.
        acting.exit();
        if (goTo)
          goTo(QStringLiteral("/profiles"));
      }
    }
  } catch (...) {
    // A failed refresh keeps the membership as it was; the next refusal tries
    // again.
  }
  // Reached after success and failure alike, since the handler above absorbs every exception. An
  // early co_return inside the try block would leave the flag set and block later refreshes.
  refreshRunning = false;
}

} // namespace brivel
