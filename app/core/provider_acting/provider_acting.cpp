/*
 * Reads the provider membership a user acts under from JSON and answers two questions from it:
 * which API paths carry the provider's id, and which app locations may be opened.
 * ProviderMembership keeps permission keys such as "Clinic.Reserve.View" as text; ProviderActing
 * holds the current membership, if there is one, and announces changes through changed(). A
 * location passes two gates in allowsRoute: its scope ("Clinic") must be among the membership's
 * scopes, and its section ("Clinic.Reserve"), when it has one, must be viewable. The route tables
 * are static and do not depend on the membership.
 */
#include "app/core/provider_acting/provider_acting.h"

#include "app/core/utils/json_read.h"

#include <QJsonArray>
#include <QJsonValue>

#include <limits>
#include <utility>

namespace brivel {

namespace {

QString textOf(const QJsonValue& v) { return jsonText(v); }

// A whole number that fits an int (a number is truncated, a text parsed); none otherwise, so a
// huge value never wraps into an id.
std::optional<int> integerOf(const QJsonValue& v) {
  const std::optional<qint64> n = jsonInteger(v);
  if (!n || *n < std::numeric_limits<int>::min() || *n > std::numeric_limits<int>::max()) return std::nullopt;
  return int(*n);
}

// Falls back to the alternative only when the first key is absent or null; an empty array, an
// empty text or 0 counts as present and hides the alternative.
QJsonValue firstPresent(const QJsonObject& map, const char* key, const char* alternative) {
  const QJsonValue v = map.value(QLatin1String(key));
  return v.isUndefined() || v.isNull() ? map.value(QLatin1String(alternative)) : v;
}

// Entries may be plain texts or objects that name their key; duplicates merge and entries without
// text are dropped. A value that is no array gives an empty set, which for scopes makes fromJson
// derive them.
QSet<QString> keySet(const QJsonValue& value) {
  QSet<QString> out;
  if (!value.isArray()) return out;
  for (const QJsonArray jsonList = value.toArray(); const QJsonValue& entry : jsonList) {
    QJsonValue v = entry;
    if (entry.isObject()) {
      const QJsonObject o = entry.toObject();
      v = o.contains(QStringLiteral("key")) ? o.value(QStringLiteral("key")) : o.value(QStringLiteral("permissionKey"));
    }
    const QString t = textOf(v);
    if (!t.isEmpty()) out.insert(t);
  }
  return out;
}

// The slash after the key keeps siblings apart: "/store/5" is below "/store", "/store-comments" is
// not. The comparison is case-sensitive, so callers pass a lowercased location. The size check
// must come before at() reads the character after the key.
bool isAtOrBelow(const QString& location, const QString& key) {
  return location == key || (location.startsWith(key) && location.size() > key.size() && location.at(key.size()) == QLatin1Char('/'));
}

// Built on first use and returned by reference from then on. The three roots in the loop share one
// pattern: "/clinic" with "/reserves" gives the pair "/clinic/reserves" and "Clinic.Reserve".
const QList<std::pair<QString, QString>>& sectionTable() {
  static const QList<std::pair<QString, QString>> table = [] {
    QList<std::pair<QString, QString>> t;
    for (const auto& [root, word] : {std::pair{QStringLiteral("/clinic"), QStringLiteral("Clinic")},
                                     std::pair{QStringLiteral("/coach"), QStringLiteral("Coach")},
                                     std::pair{QStringLiteral("/groomer"), QStringLiteral("Groomer")}}) {
      for (const char* s : {"/reserves", "/chat", "/call"}) t.append({root + QLatin1String(s), word + QStringLiteral(".Reserve")});
      t.append({root + QStringLiteral("/services"), word + QStringLiteral(".Service")});
      for (const char* s : {"/schedule", "/zones", "/rebates", "/profile", "/wizard"})
        t.append({root + QLatin1String(s), word + QStringLiteral(".Profile")});
      t.append({root + QStringLiteral("/team"), word + QStringLiteral(".Staff")});
      t.append({root + QStringLiteral("/reviews"), word + QStringLiteral(".Review")});
      t.append({root + QStringLiteral("/finance"), word + QStringLiteral(".Finance")});
    }
    // Roots outside the shared pattern. Keys must stay lowercase, because they are compared with
    // lowercased locations.
    const QList<std::pair<const char*, const char*>> fixed = {
        {"/clinic/online", "Clinic.Consultation"},  {"/coach/online", "Coach.Consultation"},
        {"/groomer/portfolio", "Groomer.Portfolio"}, {"/pansion/reserves", "Pansion.Reserve"},
        {"/pansion/finance", "Pansion.Finance"},     {"/pansion/comments", "Pansion.Review"},
        {"/pansion/wizard", "Pansion.Profile"},      {"/pansion/rebates", "Pansion.Profile"},
        {"/school/reserves", "School.Reserve"},      {"/school/finance", "School.Finance"},
        {"/school/wizard", "School.Profile"},        {"/school/rebates", "School.Profile"},
        {"/products", "Store.Product"},              {"/catalog", "Store.Product"},
        {"/orders", "Store.Order"},                  {"/discounts", "Store.Discount"},
        {"/store-comments", "Store.Review"},         {"/finance", "Store.Finance"},
        {"/store", "Store.Profile"},                 {"/delivery", "Store.Profile"},
        {"/working-hours", "Store.Profile"},
    };
    for (const auto& [k, v] : fixed) t.append({QLatin1String(k), QLatin1String(v)});
    return t;
  }();
  return table;
}

}  // namespace

ProviderMembership ProviderMembership::fromJson(const QJsonObject& map) {
  ProviderMembership m;
  m.permissions_ = keySet(firstPresent(map, "permissions", "permissionKeys"));
  m.scopes_ = keySet(map.value(QStringLiteral("scopes")));
  m.providerUserId_ = integerOf(firstPresent(map, "providerUserId", "id")).value_or(0);
  m.providerId_ = integerOf(map.value(QStringLiteral("providerId"))).value_or(0);
  m.providerName_ = textOf(map.value(QStringLiteral("providerName")));
  // A provider without a name is shown by its id, so id 12 gives "#12"; the id must be read before
  // this line.
  if (m.providerName_.isEmpty()) m.providerName_ = QStringLiteral("#") + QString::number(m.providerId_);
  m.roleName_ = textOf(map.value(QStringLiteral("roleName")));
  const QJsonValue centers = map.value(QStringLiteral("centers"));
  if (centers.isArray()) {
    for (const QJsonArray jsonList = centers.toArray(); const QJsonValue& entry : jsonList) {
      if (!entry.isObject()) continue;
      const QJsonObject c = entry.toObject();
      const std::optional<int> id = integerOf(c.value(QStringLiteral("id")));
      // A center without a positive id is dropped, while one without a name stays and gets its
      // text from label().
      if (!id || *id < 1) continue;
      m.centers_.append({textOf(c.value(QStringLiteral("scope"))), *id, textOf(c.value(QStringLiteral("name")))});
    }
  }
  // Without scopes in the reply they are the first part of each permission key:
  // "Clinic.Reserve.View" gives "Clinic". This needs permissions_ to be filled already.
  if (m.scopes_.isEmpty())
    for (const QString& key : std::as_const(m.permissions_)) m.scopes_.insert(key.section(QLatin1Char('.'), 0, 0));
  const int store = integerOf(firstPresent(map, "storeId", "StoreId")).value_or(0);
  if (store >= 1) m.storeId_ = store;
  return m;
}

// Managing a section implies viewing it, so a role with only "Clinic.Reserve.Manage" may view
// "Clinic.Reserve".
bool ProviderMembership::canView(const QString& section) const {
  return permissions_.contains(section + QStringLiteral(".View")) || canManage(section);
}

bool ProviderMembership::canManage(const QString& section) const {
  return permissions_.contains(section + QStringLiteral(".Manage"));
}

ProviderActing& ProviderActing::instance() {
  static ProviderActing acting;
  return acting;
}

// The membership is replaced before the signal goes out, so a slot already reads the new one.
// Passing nullopt ends acting.
void ProviderActing::enter(std::optional<ProviderMembership> membership) {
  membership_ = std::move(membership);
  Q_EMIT changed();
}

void ProviderActing::exit() {
  if (!membership_) return;
  membership_.reset();
  Q_EMIT changed();
}

// Gives the provider id for paths under the two provider API roots, and none when nobody is acted
// for or the id is 0 or below. The prefixes are tested from the first character, so a full URL
// with a host does not match.
std::optional<QString> ProviderActing::headerFor(const QString& path) const {
  if (!membership_ || membership_->providerId() <= 0) return std::nullopt;
  const QString lower = path.toLower();
  if (!lower.startsWith(QLatin1String("/api/provider/")) && !lower.startsWith(QLatin1String("/api/seller/"))) return std::nullopt;
  return QString::number(membership_->providerId());
}

std::optional<QString> ProviderActing::scopeForRoute(const QString& rawLocation) {
  // Locations match without regard to letter case, like the router.
  const QString location = rawLocation.toLower();
  for (const auto& [key, scope] : {std::pair{"/clinic", "Clinic"}, std::pair{"/coach", "Coach"}, std::pair{"/groomer", "Groomer"},
                                   std::pair{"/pansion", "Pansion"}, std::pair{"/school", "School"}})
    if (isAtOrBelow(location, QLatin1String(key))) return QLatin1String(scope);
  for (const char* key : {"/dashboard", "/more", "/store", "/products", "/catalog", "/orders", "/store-comments", "/discounts",
                          "/delivery", "/working-hours", "/finance"})
    if (isAtOrBelow(location, QLatin1String(key))) return QStringLiteral("Store");
  return std::nullopt;
}

const QList<std::pair<QString, QString>>& ProviderActing::sectionRoutes() { return sectionTable(); }

// The longest matching root wins, so the order of the table does not matter. "/Clinic/Reserves/5"
// is lowercased, matches "/clinic/reserves" and gives "Clinic.Reserve"; "/clinic" alone has no
// section.
std::optional<QString> ProviderActing::sectionForRoute(const QString& rawLocation) {
  const QString location = rawLocation.toLower();
  std::optional<QString> best;
  qsizetype bestLength = -1;
  for (const auto& [key, section] : sectionTable()) {
    if (key.size() > bestLength && isAtOrBelow(location, key)) {
      best = section;
      bestLength = key.size();
    }
  }
  return best;
}

// Without a membership everything is open. While acting, the team location is closed whatever the
// permissions are, and a location that belongs to no scope stays open.
bool ProviderActing::allowsRoute(const QString& rawLocation) const {
  if (!membership_) return true;
  const QString location = rawLocation.toLower();
  if (location.startsWith(QLatin1String("/provider-team"))) return false;
  const std::optional<QString> scope = scopeForRoute(location);
  if (!scope) return true;
  if (!membership_->scopes().contains(*scope)) return false;
  const std::optional<QString> section = sectionForRoute(location);
  // A location with a scope but no section, such as "/dashboard", needs only the scope ("Store").
  return !section || membership_->canView(*section);
}

}  // namespace brivel
