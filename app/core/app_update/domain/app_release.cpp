/*
 * Reads the update manifest's JSON into a release for one platform and compares that release with
 * an installed version. AppRelease::fromManifest first passes a row of checks, each of which ends
 * in no release, and then reads the fields. Most of them go through lookup, where the platform
 * entry overrides the top level; the enabled flags, the force flags and the digest follow rules of
 * their own. Optional fields that are missing get defaults. The two questions at the end leave the
 * ordering to AppVersion::compare.
 */
#include "app/core/app_update/domain/app_release.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

#include "app/core/app_update/domain/app_version.h"
#include "app/core/utils/json_read.h"

namespace brivel {
namespace {

// The platform entry's value unless it is missing or null, else the top level's.
QJsonValue lookup(const QJsonObject& entry, const QJsonObject& top, const QString& key) {
  // A null in the entry counts as missing, but a value of the wrong type does not: a number as the
  // entry's "title" still hides the top-level title, and textOf then yields none.
  const QJsonValue own = entry.value(key);
  if (!own.isUndefined() && !own.isNull()) return own;
  return top.value(key);
}

std::optional<QString> textOf(const QJsonObject& entry, const QJsonObject& top, const QString& key) {
  const QJsonValue value = lookup(entry, top, key);
  if (!value.isString()) return std::nullopt;
  return value.toString();
}

// Whatever jsonInteger cannot read becomes build 0, which can never make a release newer than an
// installed build of 0 or more with the same version.
qint64 integerOf(const QJsonObject& entry, const QJsonObject& top, const QString& key) {
  return jsonInteger(lookup(entry, top, key)).value_or(0);
}

// Exactly "true" in any letter case, or "1": a text with spaces around it is false.
bool flagOf(const QJsonValue& value, bool fallback) {
  // Texts are decided here and never reach the fallback: "enabled": "yes" is false although its
  // fallback is true.
  if (value.isString()) {
    const QString text = value.toString();
    return text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || text == QLatin1String("1");
  }
  return jsonBool(value).value_or(fallback);
}

// A value's text form, as the notes list shows it.
QString textForm(const QJsonValue& value) {
  switch (value.type()) {
    case QJsonValue::String:
      return value.toString();
    case QJsonValue::Double:
    case QJsonValue::Bool:
      return jsonText(value);
    case QJsonValue::Array:
      return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
      return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    // Null and missing values become empty text, which the notes loop drops and the digest pattern
    // refuses.
    default:
      return {};
  }
}

}  // namespace

QString appReleasePlatformKey(AppReleasePlatform platform) {
  switch (platform) {
    case AppReleasePlatform::android: return QStringLiteral("android");
    case AppReleasePlatform::ios: return QStringLiteral("ios");
    case AppReleasePlatform::windows: return QStringLiteral("windows");
    case AppReleasePlatform::web: return QStringLiteral("web");
    case AppReleasePlatform::unsupported: break;
  }
  return {};
}

// Stores the values as given; the checks on version, address and digest are made in fromManifest.
AppRelease::AppRelease(QString latestVersion, qint64 latestBuild, QString minimumVersion, qint64 minimumBuild, QUrl url,
                       QString title, QString message, QStringList releaseNotes, bool forceUpdate,
                       std::optional<QString> sha256)
    : latestVersion_(std::move(latestVersion)),
      latestBuild_(latestBuild),
      minimumVersion_(std::move(minimumVersion)),
      minimumBuild_(minimumBuild),
      url_(std::move(url)),
      title_(std::move(title)),
      message_(std::move(message)),
      releaseNotes_(std::move(releaseNotes)),
      forceUpdate_(forceUpdate),
      sha256_(std::move(sha256)) {}

std::optional<AppRelease> AppRelease::fromManifest(const QJsonObject& top, AppReleasePlatform platform) {
  if (platform == AppReleasePlatform::unsupported) return std::nullopt;
  // The two enabled flags are read separately, not through lookup, so a false at the top level
  // stops every platform, even one whose own entry says true.
  if (!flagOf(top.value(QStringLiteral("enabled")), true)) return std::nullopt;
  const QJsonValue platforms = top.value(QStringLiteral("platforms"));
  if (!platforms.isObject()) return std::nullopt;
  const QJsonValue entryValue = platforms.toObject().value(appReleasePlatformKey(platform));
  if (!entryValue.isObject()) return std::nullopt;
  const QJsonObject entry = entryValue.toObject();
  if (!flagOf(entry.value(QStringLiteral("enabled")), true)) return std::nullopt;

  const QString latestVersion = textOf(entry, top, QStringLiteral("latestVersion")).value_or(QString()).trimmed();
  const QString minimumVersion = [&] {
    const auto text = textOf(entry, top, QStringLiteral("minimumVersion"));
    // With no minimum given, an installed version with any part above 0 is never below it.
    return text ? text->trimmed() : QStringLiteral("0.0.0");
  }();
  const QString urlText = textOf(entry, top, QStringLiteral("url")).value_or(QString()).trimmed();
  if (latestVersion.isEmpty() || urlText.isEmpty()) return std::nullopt;
  // Strict parsing refuses a malformed address instead of repairing it, and the scheme test then
  // leaves out other kinds such as file addresses.
  const QUrl url(urlText, QUrl::StrictMode);
  const QString scheme = url.scheme().toLower();
  if (!url.isValid() || (scheme != QLatin1String("https") && scheme != QLatin1String("http"))) return std::nullopt;

  const QString title = textOf(entry, top, QStringLiteral("title")).value_or(QStringLiteral("نسخه جدید بریول آماده است"));
  const QString message = textOf(entry, top, QStringLiteral("message"))
                              .value_or(QStringLiteral("برای تجربه سریعتر و مطمئنتر، برنامه را بهروزرسانی کنید."));

  QStringList notes;
  // Lists are not merged: an entry's own list, even an empty one, replaces the top-level notes. A
  // value that is no array gives no notes.
  const QJsonValue notesValue = lookup(entry, top, QStringLiteral("releaseNotes"));
  if (notesValue.isArray())
    for (const QJsonArray jsonList = notesValue.toArray(); const QJsonValue& item : jsonList)
      if (const QString note = textForm(item).trimmed(); !note.isEmpty()) notes << note;

  bool forced = false;
  // The first value present decides and ends the search, so "mandatory": false in the entry
  // outranks "forceUpdate": true at the top level. A present value that cannot be read as a flag
  // counts as false.
  for (const QJsonValue& value : {entry.value(QStringLiteral("forceUpdate")), entry.value(QStringLiteral("mandatory")),
                                  top.value(QStringLiteral("forceUpdate")), top.value(QStringLiteral("mandatory"))}) {
    if (value.isUndefined() || value.isNull()) continue;
    forced = flagOf(value, false);
    break;
  }

  std::optional<QString> sha256;
  // Read from the platform entry alone; a top-level digest is ignored. A malformed digest leaves
  // sha256 empty but does not refuse the release. Trimming comes before the match because "$"
  // would also accept a final line break.
  const QJsonValue digestValue = entry.value(QStringLiteral("sha256"));
  static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{64}$"));
  if (const QString digest = textForm(digestValue).trimmed().toLower(); hex.match(digest).hasMatch()) sha256 = digest;

  return AppRelease(latestVersion, integerOf(entry, top, QStringLiteral("latestBuild")), minimumVersion,
                    integerOf(entry, top, QStringLiteral("minimumBuild")), url, title, message, notes, forced, sha256);
}

bool AppRelease::isNewerThan(const QString& installedVersion, qint64 installedBuild) const {
  // Strictly above: against 1.0.36 build 40, a release 1.0.36 build 41 is newer and build 40 is
  // not.
  return AppVersion::compare(latestVersion_, latestBuild_, installedVersion, installedBuild) > 0;
}

bool AppRelease::mustUpdate(const QString& installedVersion, qint64 installedBuild) const {
  // The force flag alone is enough, even when the installed version equals the latest, so a true
  // here does not show that a newer release exists.
  return forceUpdate_ || AppVersion::compare(minimumVersion_, minimumBuild_, installedVersion, installedBuild) > 0;
}

}  // namespace brivel
