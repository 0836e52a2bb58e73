// What a route builder and a redirect receive: the location asked for, its path and query, the
// path parameters and the extra value, and the readers that turn those texts into what pages take.
#pragma once

#include <QHash>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>
#include <utility>

namespace brivel {

class NavigationState {
 public:
  NavigationState() = default;
  // Splits `location` into path and query (a fragment is dropped); query keys and values are
  // form-decoded ("+" is a space).
  explicit NavigationState(const QString& location, QVariant extra = {});

  // The full location: path and query, as asked for.
  const QString& location() const { return location_; }
  // The path without query, each segment percent-decoded: what redirects, titles and shells test.
  const QString& path() const { return path_; }
  // The path without query exactly as asked for: what routes match against.
  const QString& rawPath() const { return rawPath_; }
  // The query text after "?", empty when there is none.
  const QString& rawQuery() const { return rawQuery_; }
  const QVariant& extra() const { return extra_; }
  const QHash<QString, QString>& pathParameters() const { return pathParameters_; }

  // The decoded path parameter; none when the route has no such parameter.
  std::optional<QString> param(const QString& name) const;
  // The decoded value of the first `key` in the query (keys keep their letter case).
  std::optional<QString> query(const QString& key) const;

  void setPathParameters(QHash<QString, QString> parameters) { pathParameters_ = std::move(parameters); }

 private:
  QString location_;
  QString path_;
  QString rawPath_;
  QString rawQuery_;
  QList<std::pair<QString, QString>> queryItems_;
  QHash<QString, QString> pathParameters_;
  QVariant extra_;
};

// --- Parameter readers -----------------------------------------------------------------------

// The value as a decimal integer; 0 when absent or not an integer.
qint64 intOrZero(const std::optional<QString>& value);
// The value as a decimal integer; none when absent or not an integer.
std::optional<qint64> intOrNone(const std::optional<QString>& value);
// True only when the value is exactly "1".
bool flagOne(const std::optional<QString>& value);
// The value, or the empty text when absent.
QString textOrEmpty(const std::optional<QString>& value);
// The value, or none when absent.
std::optional<QString> textOrNone(const std::optional<QString>& value);
// True only when the value is exactly `expected`.
bool equalsText(const std::optional<QString>& value, const QString& expected);

// The extra value when it holds exactly a T; none for any other type or no extra.
template <typename T>
std::optional<T> extraAs(const NavigationState& state) {
  if (state.extra().metaType() != QMetaType::fromType<T>()) return std::nullopt;
  return state.extra().value<T>();
}

// --- Location texts --------------------------------------------------------------------------

// Percent-decodes one path segment or query component; `plusIsSpace` for query components.
QString decodeLocationComponent(const QString& text, bool plusIsSpace);
// Encodes a text as a query component (form encoding: a space becomes "+").
QString encodeQueryComponent(const QString& text);
// Encodes a text as one path segment.
QString encodePathSegment(const QString& text);
// Location comparison of the router: whole text, letter case ignored.
bool sameLocation(const QString& a, const QString& b);

}  // namespace brivel
