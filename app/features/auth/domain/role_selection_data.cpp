/*
 * Builds the role selection screen's data from the already loaded sources: one RoleChoice tile for
 * each panel the user can enter, plus the flags and names shown around them. fromCurrentUser
 * drives it, reading loosely shaped JSON through value, extractId and the picture helpers, then
 * appending tiles in a fixed order. Branch numbers are given once the profile tiles are all in the
 * list. ownedKinds and availableKinds later derive from the finished tiles and the provider flag.
 */
#include "app/features/auth/domain/role_selection_data.h"
#include "app/core/utils/exact_integer.h"

#include <QHash>
#include <QJsonArray>

#include "app/core/network/dio_client.h"
#include "app/core/utils/json_read.h"

namespace brivel {

namespace {

constexpr AdaptiveColor accentOf(RoleKind kind) {
  switch (kind) {
    case RoleKind::store: return {0xFFFE5A5A, 0xFFCB3232};
    case RoleKind::centre: return {0xFFB39DFF, 0xFF5B3FC4};
    case RoleKind::pansion: return {0xFFFFAD40, 0xFFA86400};
    case RoleKind::groomer: return {0xFFE37957, 0xFFC85A2F};
    case RoleKind::coach: return {0xFF38CB89, 0xFF227A52};
    case RoleKind::school: return {0xFF4BA3E3, 0xFF005088};
    case RoleKind::clinic: return {0xFFFF7EB0, 0xFFC2185B};
    // Staff shares the driver's colours through the fall-through.
    case RoleKind::staff:
    case RoleKind::driver: return {0xFF5AA9F0, 0xFF1A56DB};
    case RoleKind::acting: return {0xFF4BA3E3, 0xFF005088};
  }
  return AdaptiveColor::fixed(0);
}

// Fills what every tile has; picture, ids, audience and the pending and rejected marks are left
// for the caller to set.
RoleChoice choiceOf(RoleKind kind, QString title, QString kindLabel, QString route) {
  RoleChoice c;
  c.kind = kind;
  c.title = std::move(title);
  c.kindLabel = std::move(kindLabel);
  c.route = std::move(route);
  c.accent = accentOf(kind);
  return c;
}

// The text of a looked-up value, trimmed; empty for null, objects and lists.
QString textOf(const QJsonValue& value) { return jsonText(value); }

// A text that is neither empty nor "null" once trimmed.
bool isPresentText(const QJsonValue& value) {
  if (!value.isString()) return false;
  const QString t = value.toString().trimmed();
  return !t.isEmpty() && t != QLatin1String("null");
}

// Tries the keys in order and returns the first usable picture. A value may be the address itself
// or an object holding it under "url", "path" or "filePath".
std::optional<QString> pictureOf(const QJsonObject& object, const QStringList& keys) {
  for (const QString& key : keys) {
    const QJsonValue v = RoleSelectionData::value(object, key);
    if (isPresentText(v)) return RoleChoice::resolveImageUrl(v.toString().trimmed());
    if (v.isObject()) {
      const QJsonObject inner = v.toObject();
      for (const char* sub : {"url", "path", "filePath"}) {
        const QJsonValue s = RoleSelectionData::value(inner, QLatin1String(sub));
        if (s.isUndefined()) continue;
        if (!textOf(s).isEmpty()) return RoleChoice::resolveImageUrl(s);
        // The first of the three keys that exists decides for this object; if its text is empty,
        // the search goes on with the next outer key, not the next inner one.
        break;
      }
    }
  }
  return std::nullopt;
}

bool profilePending(const ProviderProfileBasics& p) { return !p.approved; }
// Rejected is a narrower form of pending: not approved, and with a text in activationValue. A
// rejected tile therefore has both marks set.
bool profileRejected(const ProviderProfileBasics& p) { return !p.approved && !p.activationValue.trimmed().isEmpty(); }

// `id` points to the RoleChoice member that receives the profile's id, so one function serves
// groomers, coaches and clinics while profileId can still tell them apart.
template <typename Profile>
void appendProfiles(QList<RoleChoice>& out, const QList<Profile>& profiles, RoleKind kind, const QString& fallback,
                    const QString& label, const QString& route, std::optional<int> RoleChoice::*id) {
  for (const Profile& p : profiles) {
    RoleChoice c = choiceOf(kind, p.name.trimmed().isEmpty() ? fallback : p.name.trimmed(), label, route);
    c.imageUrl = p.pictureUrl;
    c.*id = p.id;
    c.pending = profilePending(p);
    c.rejected = profileRejected(p);
    out.append(c);
  }
}

// Numbers tiles that share a route so they can be told apart. Two groomers and one coach give the
// groomers branches 1 and 2 in list order and leave the coach unnumbered. Tiles without a profile
// id are neither counted nor numbered.
void withBranches(QList<RoleChoice>& choices) {
  QHash<QString, int> count;
  for (const RoleChoice& c : std::as_const(choices))
    if (c.profileId()) ++count[c.route];
  QHash<QString, int> running;
  for (RoleChoice& c : choices)
    if (c.profileId() && count.value(c.route) > 1) c.branch = ++running[c.route];
}

}  // namespace

// Returns the first id that is set; the tiles built here set at most one. Store, pansion, staff
// and driver tiles have none.
std::optional<int> RoleChoice::profileId() const {
  if (groomerId) return groomerId;
  if (coachId) return coachId;
  if (clinicId) return clinicId;
  if (schoolId) return schoolId;
  return centreId;
}

// The route alone is not unique when a user has several profiles of a kind, so the id is added:
// groomer 7 gives "/groomer/7". An acting tile uses its membership's user id, and a tile with
// neither ends in "/0".
QString RoleChoice::key() const {
  const int id = profileId().value_or(membership ? membership->providerUserId() : 0);
  return route + QLatin1Char('/') + QString::number(id);
}

// The kind label lists the role name, or a general text when it is blank, followed by the label of
// each centre, joined by " · ".
RoleChoice RoleChoice::admin(const ProviderMembership& membership) {
  QStringList parts{membership.roleName().trimmed().isEmpty() ? QStringLiteral("همکار نمایندگی") : membership.roleName()};
  for (const ProviderMembershipCenter& center : membership.centers()) parts.append(center.label());
  RoleChoice c = choiceOf(RoleKind::acting, QStringLiteral("نمایندگی ") + membership.providerName(), parts.join(QStringLiteral(" · ")),
                          QStringLiteral("/provider-staff"));
  c.membership = membership;
  return c;
}

std::optional<QString> RoleChoice::resolveImageUrl(const QJsonValue& value) {
  const QString text = textOf(value);
  if (text.isEmpty()) return std::nullopt;
  return DioClient::fileUrl(text);
}

// Looks for the exact key, then the key with a capital first letter, then any key equal when case
// is ignored. "storeId" thus also finds "StoreId" and "STOREID". A key that exists with null
// returns null and ends the search; only a key found in no spelling gives Undefined, and callers
// rely on that difference.
QJsonValue RoleSelectionData::value(const QJsonObject& object, const QString& key) {
  if (object.contains(key)) return object.value(key);
  if (!key.isEmpty()) {
    const QString upper = key.left(1).toUpper() + key.mid(1);
    if (object.contains(upper)) return object.value(upper);
  }
  const QString lower = key.toLower();
  for (auto it = object.begin(); it != object.end(); ++it)
    if (it.key().toLower() == lower) return it.value();
  return QJsonValue(QJsonValue::Undefined);
}

QString RoleSelectionData::displayName(const QJsonObject& object, const QStringList& keys, const QString& fallback) {
  for (const QString& key : keys) {
    const QString text = textOf(value(object, key));
    if (!text.isEmpty()) return text;
  }
  return fallback;
}

QString RoleSelectionData::userNameOf(const QJsonObject& user) {
  QString joined = textOf(value(user, QStringLiteral("firstName"))) + QLatin1Char(' ') + textOf(value(user, QStringLiteral("lastName")));
  // A missing part may come as the text "null": "Sara" and "null" join to "Sara null" and end as
  // "Sara". If nothing remains, the single-field names are tried.
  joined = joined.remove(QStringLiteral("null")).trimmed();
  if (!joined.isEmpty()) return joined;
  return displayName(user, {QStringLiteral("fullName"), QStringLiteral("name"), QStringLiteral("userName")}, QString());
}

// Follows each dotted path from the root and returns the first positive id, or 0 when no path
// leads to one. In {"items": [{"id": 5}]} the path "items.0.id" gives 5.
qint64 RoleSelectionData::extractId(const QJsonValue& root, const QStringList& paths) {
  for (const QString& path : paths) {
    QJsonValue node = root;
    bool walked = true;
    for (const QString& segment : path.split(QLatin1Char('.'))) {
      if (node.isObject()) {
        node = value(node.toObject(), segment);
      } else if (node.isArray() && !node.toArray().isEmpty()) {
        const QJsonArray list = node.toArray();
        // A segment that is not a number converts to 0 and so selects the first element.
        const int index = segment.toInt();
        if (index < 0 || index >= list.size() || !list.at(index).isObject()) {
          walked = false;
          break;
        }
        node = list.at(index);
      } else {
        walked = false;
        break;
      }
    }
    // A path that breaks off is no error; the next one gets its turn.
    if (!walked) continue;
    std::optional<qint64> id;
    if (node.isDouble()) id = truncatedInteger(node.toDouble());
    else if (node.isString()) {
      bool ok = false;
      // Ids sent as text are accepted too, so " 12 " counts as 12.
      const qint64 n = node.toString().trimmed().toLongLong(&ok);
      if (ok) id = n;
    }
    if (id && *id > 0) return *id;
  }
  return 0;
}

std::optional<QString> RoleSelectionData::imageFrom(const QJsonObject& user) {
  return pictureOf(user, {QStringLiteral("picture"), QStringLiteral("profilePicture"), QStringLiteral("pictureUrl"),
                          QStringLiteral("avatar"), QStringLiteral("avatarUrl")});
}

std::optional<QString> RoleSelectionData::entityImage(const QJsonObject& object) {
  if (object.isEmpty()) return std::nullopt;
  // An address stored under this key takes precedence over the picture keys below.
  const QJsonValue resolved = value(object, QStringLiteral("_resolvedImageUrl"));
  if (!textOf(resolved).isEmpty()) return RoleChoice::resolveImageUrl(resolved);
  return pictureOf(object, {QStringLiteral("icon"), QStringLiteral("picture"), QStringLiteral("avatar"), QStringLiteral("logo"),
                            QStringLiteral("image"), QStringLiteral("pictureUrl"), QStringLiteral("avatarUrl"), QStringLiteral("logoUrl"),
                            QStringLiteral("iconUrl"), QStringLiteral("imageUrl"), QStringLiteral("url")});
}

// The order of the blocks is the order of the tiles: store, centre, pansion, groomers, coaches,
// schools, clinics, staff, driver, then memberships.
RoleSelectionData RoleSelectionData::fromCurrentUser(const RoleSelectionSources& s) {
  RoleSelectionData d;
  d.userName = userNameOf(s.user);
  d.mobile = textOf(value(s.user, QStringLiteral("mobile")));
  d.userImageUrl = imageFrom(s.user);
  d.sourceErrors = s.errors;
  d.invites = s.collaboration.invites;
  d.isStaff = s.isStaff;
  d.isProvider = s.isProvider;
  d.hasGroomers = !s.groomers.isEmpty();
  d.hasCoaches = !s.coaches.isEmpty();
  d.hasClinics = !s.clinics.isEmpty();
  d.hasSchools = !s.schools.isEmpty();
  // An empty pansion list can also mean that loading failed, so creation is offered only without
  // an error under that label. hasSourceError reads d.sourceErrors, which therefore has to be
  // assigned before this line.
  d.canCreatePansion = s.isProvider && s.pansions.isEmpty() && !d.hasSourceError(QStringLiteral("پانسیون"));

  QList<RoleChoice>& out = d.choices;
  // The user's storeId decides whether the tile exists; the store object only supplies name and
  // picture, with a fallback title when it is empty.
  if (extractId(s.user, {QStringLiteral("storeId")}) > 0) {
    RoleChoice c = choiceOf(RoleKind::store,
                            displayName(s.store, {QStringLiteral("name"), QStringLiteral("storeName"), QStringLiteral("title")}, QStringLiteral("فروشگاه من")),
                            QStringLiteral("فروشگاه"), QStringLiteral("/dashboard"));
    c.audience = NotificationAudience::store;
    c.imageUrl = entityImage(s.store);
    out.append(c);
  }
  if (s.ownsCenter || !s.centre.isEmpty()) {
    // The centre itself, first among the provider tiles: an owner without any other profile
    // would otherwise have no way into its panel.
    RoleChoice c = choiceOf(RoleKind::centre, displayName(s.centre, {QStringLiteral("name"), QStringLiteral("title")}, QStringLiteral("مرکز من")),
                            QStringLiteral("مرکز خدمات"), QStringLiteral("/companion"));
    c.imageUrl = entityImage(s.centre);
    const qint64 id = extractId(s.centre, {QStringLiteral("id")});
    // An owner whose centre could not be read still gets an id from the user's companionId.
    const qint64 ownId = id > 0 ? id : extractId(s.user, {QStringLiteral("companionId")});
    if (ownId > 0) c.centreId = int(ownId);
    // With no centre object there is nothing to judge approval by, so both marks keep their
    // defaults.
    if (!s.centre.isEmpty()) {
      QJsonValue approved = value(s.centre, QStringLiteral("approved"));
      if (approved.isUndefined() || approved.isNull()) approved = value(s.centre, QStringLiteral("approve"));
      // Approval may arrive as true, as the number 1 or as the text "true" in any case; other
      // values leave the centre pending.
      const bool isApproved = approved == QJsonValue(true) || (approved.isDouble() && approved.toDouble() == 1) ||
                              (approved.isString() && approved.toString().trimmed().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0);
      c.pending = !isApproved;
      c.rejected = !isApproved && !textOf(value(s.centre, QStringLiteral("approvalValue"))).isEmpty();
    }
    out.append(c);
  }
  // All pansions share one tile, which carries the name of the pansion only when there is exactly
  // one.
  if (!s.pansions.isEmpty()) {
    RoleChoice c = choiceOf(RoleKind::pansion,
                            s.pansions.size() == 1 ? displayName(s.pansions.first(), {QStringLiteral("name")}, QStringLiteral("پانسیون من"))
                                                   : QStringLiteral("پانسیون\u200cهای من"),
                            QStringLiteral("پانسیون"), QStringLiteral("/pansion"));
    // One approved pansion is enough to clear both marks. With none approved the tile is pending,
    // and it is rejected only if each of them has an approvalValue text.
    bool allUnapproved = true;
    bool allNoted = true;
    for (const QJsonObject& centre : s.pansions) {
      QJsonValue approve = value(centre, QStringLiteral("approve"));
      if (approve.isUndefined()) approve = value(centre, QStringLiteral("approved"));
      if (approve == QJsonValue(true)) allUnapproved = false;
      if (textOf(value(centre, QStringLiteral("approvalValue"))).isEmpty()) allNoted = false;
      const std::optional<QString> picture = entityImage(centre);
      // Keeps at most three different pictures; the first also becomes the tile's main image.
      if (picture && !c.images.contains(*picture) && c.images.size() < 3) c.images.append(*picture);
    }
    c.pending = allUnapproved;
    c.rejected = allUnapproved && allNoted;
    if (!c.images.isEmpty()) c.imageUrl = c.images.first();
    out.append(c);
  }
  appendProfiles(out, s.groomers, RoleKind::groomer, QStringLiteral("آرایشگاه من"), QStringLiteral("آرایشگاه"), QStringLiteral("/groomer"),
                 &RoleChoice::groomerId);
  appendProfiles(out, s.coaches, RoleKind::coach, QStringLiteral("مربی من"), QStringLiteral("مربی"), QStringLiteral("/coach"),
                 &RoleChoice::coachId);
  // Written out instead of using appendProfiles because a school names its approval fields approve
  // and approvalValue.
  for (const CompanionSchool& school : s.schools) {
    RoleChoice c = choiceOf(RoleKind::school, school.name.trimmed().isEmpty() ? QStringLiteral("مدرسه من") : school.name.trimmed(),
                            QStringLiteral("مدرسه"), QStringLiteral("/school"));
    c.imageUrl = school.pictureUrl;
    c.schoolId = school.id;
    c.pending = !school.approve;
    c.rejected = !school.approve && !school.approvalValue.trimmed().isEmpty();
    out.append(c);
  }
  appendProfiles(out, s.clinics, RoleKind::clinic, QStringLiteral("کلینیک من"), QStringLiteral("کلینیک"), QStringLiteral("/clinic"),
                 &RoleChoice::clinicId);
  QStringList places;
  // Workplaces the user owns, and those without a positive venue id, are left out. The remaining
  // names are joined into the title of a single staff tile.
  for (const StaffWorkplace& w : s.workplaces)
    if (!w.isOwner && w.venueId > 0) places.append(w.name);
  if (!places.isEmpty()) {
    RoleChoice c = choiceOf(RoleKind::staff, places.join(QStringLiteral("، ")), QStringLiteral("اپراتور مراکز"), QStringLiteral("/staff"));
    c.imageUrl = d.userImageUrl;
    out.append(c);
  }
  // Either a driverId on the user or an id in the driver object is enough for the tile.
  if (extractId(s.user, {QStringLiteral("driverId")}) > 0 || extractId(s.driver, {QStringLiteral("id")}) > 0) {
    RoleChoice c = choiceOf(RoleKind::driver,
                            displayName(s.driver, {QStringLiteral("driverName"), QStringLiteral("fullName"), QStringLiteral("name")},
                                        QStringLiteral("پنل راننده پتولان")),
                            QStringLiteral("راننده (پتولان)"), QStringLiteral("/driver"));
    c.audience = NotificationAudience::driver;
    c.imageUrl = d.userImageUrl ? d.userImageUrl : entityImage(s.driver);
    out.append(c);
  }
  // Runs after the last profile tile is appended, since the counts need the full list. Memberships
  // follow without numbers, as they have no profile id.
  withBranches(out);
  for (const ProviderMembership& m : s.memberships) out.append(RoleChoice::admin(m));
  return d;
}

bool RoleSelectionData::hasSourceError(const QString& label) const {
  for (const auto& [source, text] : sourceErrors)
    if (source == label) return true;
  return false;
}

bool RoleSelectionData::hasRoute(const QString& route) const {
  for (const RoleChoice& c : choices)
    if (c.route == route) return true;
  return false;
}

// The names match those of requestKindInfo. Store and driver count as owned when their tile
// exists, so this is meaningful only after choices is filled; companion depends on isProvider, not
// on the centre tile.
QStringList RoleSelectionData::ownedKinds() const {
  QStringList owned;
  if (isProvider) owned.append(QStringLiteral("companion"));
  if (hasRoute(QStringLiteral("/dashboard"))) owned.append(QStringLiteral("store"));
  if (hasRoute(QStringLiteral("/driver"))) owned.append(QStringLiteral("driver"));
  return owned;
}

// What is left to apply for, in the wizard's order: a user with only a store tile gets "driver"
// and "companion".
QStringList RoleSelectionData::availableKinds() const {
  const QStringList owned = ownedKinds();
  QStringList out;
  for (const char* kind : {"driver", "store", "companion"})
    if (!owned.contains(QLatin1String(kind))) out.append(QLatin1String(kind));
  return out;
}

}  // namespace brivel
