/*
 * Takes a location text apart once, in the constructor, and answers lookups from the stored parts.
 * Path and query are cut at their separators first and percent-decoded afterwards, so an escaped
 * separator stays data. Lookups return an optional, which the free reader functions turn into
 * numbers, flags or texts.
 */
#include "app/core/router/navigation_state.h"

#include <QUrl>

namespace brivel {

NavigationState::NavigationState(const QString& location, QVariant extra) : location_(location), extra_(std::move(extra)) {
  QString rest = location;
  // The fragment goes first, so a "?" behind "#" does not start a query; location_ still holds the
  // whole text.
  if (const qsizetype hash = rest.indexOf(QLatin1Char('#')); hash >= 0) rest.truncate(hash);
  const qsizetype mark = rest.indexOf(QLatin1Char('?'));
  rawPath_ = mark >= 0 ? rest.left(mark) : rest;
  QStringList segments = rawPath_.split(QLatin1Char('/'));
  // "/a%2Fb" gives path_ "/a/b", while rawPath_ keeps the escape and so still shows where segments
  // end.
  for (QString& segment : segments) segment = decodeLocationComponent(segment, false);
  path_ = segments.join(QLatin1Char('/'));
  rawQuery_ = mark >= 0 ? rest.mid(mark + 1) : QString();
  for (const QString& item : rawQuery_.split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
    // Only the first "=" separates: "a=b=c" gives the value "b=c", and a bare "a" is present with
    // an empty value.
    const qsizetype eq = item.indexOf(QLatin1Char('='));
    const QString key = eq >= 0 ? item.left(eq) : item;
    const QString value = eq >= 0 ? item.mid(eq + 1) : QString();
    queryItems_.append({decodeLocationComponent(key, true), decodeLocationComponent(value, true)});
  }
}

std::optional<QString> NavigationState::param(const QString& name) const {
  const auto it = pathParameters_.constFind(name);
  if (it == pathParameters_.constEnd()) return std::nullopt;
  return *it;
}

std::optional<QString> NavigationState::query(const QString& key) const {
  for (const auto& [k, v] : queryItems_)
    if (k == key) return v;
  return std::nullopt;
}

std::optional<qint64> intOrNone(const std::optional<QString>& value) {
  if (!value) return std::nullopt;
  bool ok = false;
  // Fails for "12a" and for numbers outside 64 bits, so both count as none.
  const qint64 n = value->toLongLong(&ok, 10);
  if (!ok) return std::nullopt;
  return n;
}

qint64 intOrZero(const std::optional<QString>& value) { return intOrNone(value).value_or(0); }

bool flagOne(const std::optional<QString>& value) { return equalsText(value, QStringLiteral("1")); }

QString textOrEmpty(const std::optional<QString>& value) { return value.value_or(QString()); }

std::optional<QString> textOrNone(const std::optional<QString>& value) { return value; }

bool equalsText(const std::optional<QString>& value, const QString& expected) { return value && *value == expected; }

QString decodeLocationComponent(const QString& text, bool plusIsSpace) {
  QByteArray bytes = text.toUtf8();
  // Must precede percent-decoding: "a+b%2Bc" becomes "a b+c", keeping the escaped plus.
  if (plusIsSpace) bytes.replace('+', ' ');
  return QUrl::fromPercentEncoding(bytes);
}

QString encodeQueryComponent(const QString& text) {
  // toPercentEncoding turns a literal "%" into "%25", so every "%20" left stands for a space.
  return QString::fromLatin1(QUrl::toPercentEncoding(text).replace("%20", "+"));
}

QString encodePathSegment(const QString& text) { return QString::fromLatin1(QUrl::toPercentEncoding(text)); }

bool sameLocation(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

}  // namespace brivel
