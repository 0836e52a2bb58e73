// Notification routes, in the back end's own terms, mapped to locations of this application.
// Tests on P are case-sensitive, tests on L (P in lower case) are not; the first rule that
// answers ends the mapping.
#include "app/core/router/app_router.h"

#include <QSet>
#include <QStringList>

namespace brivel {

namespace {

bool isHex(QChar c) {
  return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f')) ||
         (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
}

// A reference without scheme and authority whose percent escapes are complete; anything else is
// no route of ours.
bool isRelativeReference(const QString& route) {
  // A colon before the first "/", "?" or "#" would end a scheme, so "tel:1" is refused while
  // "/a:b" passes.
  qsizetype end = route.size();
  for (const QChar stop : {QLatin1Char('/'), QLatin1Char('?'), QLatin1Char('#')})
    if (const qsizetype at = route.indexOf(stop); at >= 0 && at < end) end = at;
  if (route.left(end).contains(QLatin1Char(':'))) return false;
  // Two leading slashes would introduce a host.
  if (route.startsWith(QLatin1String("//"))) return false;
  // Both digits must lie inside the text: in "/a%4" the escape starts at index 2, and 2 + 2 is not
  // below the size 4, so the route is refused.
  for (qsizetype i = 0; i < route.size(); ++i)
    if (route[i] == QLatin1Char('%') && !(i + 2 < route.size() && isHex(route[i + 1]) && isHex(route[i + 2]))) return false;
  return true;
}

// The number is appended without escaping; notificationLocation supplies the plain digits found by
// firstNumber.
QString withOpen(const QString& base, const std::optional<QString>& number) {
  return number ? base + QStringLiteral("?open=") + *number : base;
}

// Locations that are returned as they stand. The match is exact and case-sensitive, so neither
// "/Store" nor "/store/" is found here, and the set is consulted only after the earlier rules gave
// no answer.
const QSet<QString>& passThrough() {
  static const QSet<QString> locations = {
      QStringLiteral("/dashboard"),         QStringLiteral("/more"),
      QStringLiteral("/store"),             QStringLiteral("/store/wizard"),
      QStringLiteral("/catalog"),           QStringLiteral("/store-comments"),
      QStringLiteral("/delivery"),          QStringLiteral("/working-hours"),
      QStringLiteral("/discounts"),         QStringLiteral("/finance"),
      QStringLiteral("/support"),           QStringLiteral("/companion"),
      QStringLiteral("/companion/reserves"), QStringLiteral("/companion/services"),
      QStringLiteral("/companion/consultation"), QStringLiteral("/companion/packages"),
      QStringLiteral("/companion/team"),    QStringLiteral("/companion/comments"),
      QStringLiteral("/companion/finance"), QStringLiteral("/companion/more"),
      QStringLiteral("/companion/settings"), QStringLiteral("/school"),
      QStringLiteral("/school/reserves"),   QStringLiteral("/school/finance"),
      QStringLiteral("/school/wizard"),     QStringLiteral("/staff"),
      QStringLiteral("/staff/reserves"),    QStringLiteral("/staff/online"),
      QStringLiteral("/operator"),          QStringLiteral("/operator/reserves"),
      QStringLiteral("/operator/records"),  QStringLiteral("/operator/consultations"),
      QStringLiteral("/operator/account"),  QStringLiteral("/driver"),
      QStringLiteral("/driver/wallet"),     QStringLiteral("/driver/history"),
      QStringLiteral("/driver/profile"),    QStringLiteral("/clinic"),
      QStringLiteral("/clinic/reserves"),   QStringLiteral("/clinic/services"),
      QStringLiteral("/clinic/online"),     QStringLiteral("/clinic/schedule"),
      QStringLiteral("/clinic/zones"),      QStringLiteral("/clinic/team"),
      QStringLiteral("/clinic/reviews"),    QStringLiteral("/clinic/rebates"),
      QStringLiteral("/clinic/finance"),    QStringLiteral("/clinic/profile"),
  };
  return locations;
}

}  // namespace

// Returns the first run of ASCII digits as text, so a long number cannot overflow and leading
// zeros stay: "/reserve/042/7" gives "042".
std::optional<QString> AppRouter::firstNumber(const QString& path) {
  qsizetype start = -1;
  // Runs one step past the end, where digit is false, so that a number closing the path is
  // returned too.
  for (qsizetype i = 0; i <= path.size(); ++i) {
    const bool digit = i < path.size() && path[i] >= QLatin1Char('0') && path[i] <= QLatin1Char('9');
    if (digit && start < 0) start = i;
    if (!digit && start >= 0) return path.mid(start, i - start);
  }
  return std::nullopt;
}

// Tries the "ntype" query value first and the path rules after it. The number comes from the path
// alone: "/reserve/42?ntype=PushCoachReserve" leads to "/coach/reserves?open=42" when staffOnly is
// false. Many rules overlap, so their order decides the result.
std::optional<QString> AppRouter::notificationLocation(const QString& route, const QString& currentPath, bool staffOnly) {
  if (!isRelativeReference(route)) return std::nullopt;

  QString rest = route;
  if (const qsizetype hash = rest.indexOf(QLatin1Char('#')); hash >= 0) rest.truncate(hash);
  const qsizetype mark = rest.indexOf(QLatin1Char('?'));
  QString p = mark >= 0 ? rest.left(mark) : rest;
  // Wrapped in a dummy path so that NavigationState splits and decodes the query.
  const NavigationState query(QStringLiteral("/?") + (mark >= 0 ? rest.mid(mark + 1) : QString()));
  // The rules below expect a leading slash. An empty route becomes "/" and ends at "/profiles".
  if (!p.startsWith(QLatin1Char('/'))) p.prepend(QLatin1Char('/'));
  const QString l = p.toLower();
  const std::optional<QString> n = firstNumber(p);

  // A type without a rule of its own gives none, and the path rules then decide.
  if (const std::optional<QString> type = query.query(QStringLiteral("ntype")))
    if (std::optional<QString> location = locationForType(*type, n, staffOnly)) return location;

  // Tells which panel the user is in, by the beginning of the current path; "/clinic/team" counts
  // as "/clinic".
  const auto active = [&](const char* root) { return currentPath.startsWith(QLatin1String(root), Qt::CaseInsensitive); };
  // "/reservation" does not begin with "/reserve", yet reservation routes belong to the same rules.
  const bool reserve = p.startsWith(QLatin1String("/reserve")) || p.startsWith(QLatin1String("/reservation"));

  // Has to stand before the pass-through set, which also contains "/operator" and would return it
  // for staff.
  if (p == QLatin1String("/operator") && staffOnly) return QStringLiteral("/staff/reserves");
  // A bare reservation route does not name its panel, so the panel now open decides: "/reserve/12"
  // seen from "/groomer" gives "/groomer/reserves?open=12".
  if (l.contains(QLatin1String("groomer")) || (reserve && active("/groomer"))) return withOpen(QStringLiteral("/groomer/reserves"), n);
  // Paths beginning with "/companion" are kept out, so "/companionProfile/coachReserve/5" reaches
  // its own rule below, which opens the list without a number.
  if ((l.contains(QLatin1String("coach")) && !p.startsWith(QLatin1String("/companion"))) || (reserve && active("/coach")))
    return withOpen(QStringLiteral("/coach/reserves"), n);
  if (l.contains(QLatin1String("clinicreserve")) || (reserve && active("/clinic"))) return withOpen(QStringLiteral("/clinic/reserves"), n);
  // The fallback for reservations seen outside the three panels above; placed earlier, it would
  // take their routes.
  if (reserve) return withOpen(QStringLiteral("/companion/reserves"), n);
  if (l.startsWith(QLatin1String("/companionprofile/coachreserve"))) return QStringLiteral("/coach/reserves");
  if (l.startsWith(QLatin1String("/companionprofile/companionreserve"))) return QStringLiteral("/companion/reserves");
  if (l.startsWith(QLatin1String("/companion-chat/")) || l.startsWith(QLatin1String("/call/"))) {
    // The conversation's number opens a reservation list: "/companion-chat/31" seen from "/clinic"
    // gives "/clinic/reserves?open=31".
    const QString base = active("/coach")    ? QStringLiteral("/coach/reserves")
                         : active("/clinic") ? QStringLiteral("/clinic/reserves")
                                             : QStringLiteral("/companion/reserves");
    return withOpen(base, n);
  }
  if (p == QLatin1String("/") || l == QLatin1String("/companionprofile")) return QStringLiteral("/profiles");
  if (l.startsWith(QLatin1String("/sellerprofile/order"))) return QStringLiteral("/orders");
  if (p.startsWith(QLatin1String("/order"))) {
    const QStringList segments = p.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (segments.size() < 2) return QStringLiteral("/orders");
    // Uses the last segment instead of the first number, so identifiers with letters survive.
    // Decoding before encoding avoids a double escape: "a%20b" becomes "a b" and then "a+b", not
    // "a%2520b".
    return QStringLiteral("/orders?open=") + encodeQueryComponent(decodeLocationComponent(segments.last(), false));
  }
  if (p.startsWith(QLatin1String("/consultations")))
    return active("/operator") ? QStringLiteral("/operator/consultations") : QStringLiteral("/companion/reserves?kind=consultation");
  if (p.startsWith(QLatin1String("/trip")) || l.startsWith(QLatin1String("/driverprofile"))) return QStringLiteral("/driver");
  if (l.startsWith(QLatin1String("/companionprofile/pansionreserve"))) return QStringLiteral("/pansion/reserves");
  if (p.startsWith(QLatin1String("/companion/pansions")) || p.startsWith(QLatin1String("/pansion"))) {
    // The first word found wins, so a path with both "reserve" and "finance" opens the
    // reservations; the number is not carried over.
    if (p.contains(QLatin1String("reserve"))) return QStringLiteral("/pansion/reserves");
    if (p.contains(QLatin1String("finance"))) return QStringLiteral("/pansion/finance");
    if (p.contains(QLatin1String("comment"))) return QStringLiteral("/pansion/comments");
    return QStringLiteral("/pansion");
  }
  if (p.startsWith(QLatin1String("/product"))) return QStringLiteral("/products");
  // Only the path is returned; any query or fragment of the route is dropped.
  if (passThrough().contains(p)) return p;
  // These paths carry an identifier, so they are recognised by their beginning and cannot be
  // listed in the set.
  if ((p.startsWith(QLatin1String("/companion/services/")) && p.endsWith(QLatin1String("/edit"))) ||
      p.startsWith(QLatin1String("/school/courses/")) || p.startsWith(QLatin1String("/school/course/")) ||
      p.startsWith(QLatin1String("/school/detail/")) || p.startsWith(QLatin1String("/companion/consultation/room/")))
    return p;
  return std::nullopt;
}

// Maps a notification type to a location by case-sensitive tests in order. None means that the
// type has no rule, or that a rule needing a number found none and no later one applied.
std::optional<QString> AppRouter::locationForType(const QString& type, const std::optional<QString>& number, bool staffOnly) {
  if (type.endsWith(QLatin1String("StaffInvite"))) return QStringLiteral("/profiles");
  // Must precede the panel loop: "PushClinicRequestApproved" goes to "/profiles", while
  // "PushClinicApproved" reaches "/clinic/profile" below. Types containing "Pansion" are left for
  // their own rule.
  if ((type.endsWith(QLatin1String("RequestApproved")) || type.endsWith(QLatin1String("RequestRejected"))) &&
      !type.contains(QLatin1String("Pansion")))
    return QStringLiteral("/profiles");
  // Once a prefix matches, the loop body always returns, so later rules do not see these types.
  for (const auto& [word, root] : {std::pair{"Clinic", "/clinic"}, std::pair{"Coach", "/coach"}, std::pair{"Groomer", "/groomer"}}) {
    const QString push = QStringLiteral("Push") + QLatin1String(word);
    if (!type.startsWith(push)) continue;
    const QString r = QLatin1String(root);
    if (type == push + QStringLiteral("Approved") || type == push + QStringLiteral("Rejected")) return r + QStringLiteral("/profile");
    // The groomer panel has no chat page.
    if (type.contains(QLatin1String("NewMessage")) && number && r != QLatin1String("/groomer"))
      return r + QStringLiteral("/chat?id=") + *number;
    // Comes after the approval and chat rules, so staffOnly replaces just the reservation list.
    if (staffOnly) return QStringLiteral("/staff/reserves");
    return withOpen(r + QStringLiteral("/reserves"), number);
  }
  if (type.contains(QLatin1String("Pansion")))
    return type.contains(QLatin1String("Reserve")) ? QStringLiteral("/pansion/reserves") : QStringLiteral("/pansion");
  // The same type is named again in the next rule, which opens the plain list when there is no
  // number.
  if (type == QLatin1String("PushCompanionReserveNewMessage") && number) return QStringLiteral("/reserve-chat/") + *number;
  if (type == QLatin1String("PushRegisterReserveCompanion") || type == QLatin1String("PushCancelReserveCompanion") ||
      type == QLatin1String("PushCompanionReserveReviewReminder") || type == QLatin1String("PushCompanionReserveNewMessage") ||
      type.startsWith(QLatin1String("PushOnlineReserveReminder")))
    return withOpen(QStringLiteral("/companion/reserves"), number);
  if (type.startsWith(QLatin1String("PushShipment")) || type.startsWith(QLatin1String("PushRegisterOrderStore")) ||
      type.endsWith(QLatin1String("Store")))
    return QStringLiteral("/orders");
  if (type.startsWith(QLatin1String("PushTrip"))) return QStringLiteral("/driver");
  if (type.startsWith(QLatin1String("PushSchool"))) return QStringLiteral("/school/reserves");
  return std::nullopt;
}

}  // namespace brivel
