#include "app/core/app_update/domain/installed_app_version.h"

#include <QStringList>

namespace brivel {

namespace {

bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// At least one ASCII digit from `at` on; moves `at` past them.
bool digits(const QString& text, qsizetype& at) {
  const qsizetype start = at;
  while (at < text.size() && isDigit(text[at])) ++at;
  return at > start;
}

// "1.0.36", two to four numbers, and an optional suffix of "-" or "+" and ASCII letters, digits
// and ".+-". Matched by hand: the start checks it, and a regular expression would bring up its
// engine for nothing else.
bool isVersion(const QString& text) {
  qsizetype at = 0;
  if (!digits(text, at)) return false;
  int dots = 0;
  while (dots < 3 && at + 1 < text.size() && text[at] == u'.' && isDigit(text[at + 1])) {
    ++at;
    digits(text, at);
    ++dots;
  }
  if (dots == 0) return false;
  if (at == text.size()) return true;
  if (text[at] != u'-' && text[at] != u'+') return false;
  if (++at == text.size()) return false;
  for (; at < text.size(); ++at) {
    const QChar c = text[at];
    const bool allowed = isDigit(c) || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'.' || c == u'+' || c == u'-';
    if (!allowed) return false;
  }
  return true;
}

bool isBuildNumber(const QString& text) {
  qsizetype at = 0;
  return digits(text, at) && at == text.size();
}

}  // namespace

std::optional<InstalledAppVersion> InstalledAppVersion::parse(const QString& versionText, const QString& buildText) {
  const QString version = versionText.trimmed();
  const QString build = buildText.trimmed();
  if (!isVersion(version) || !isBuildNumber(build)) return std::nullopt;
  bool ok = false;
  const qint64 number = build.toLongLong(&ok);
  if (!ok) return std::nullopt;
  return InstalledAppVersion(version, number);
}

QString InstalledAppVersion::builtInProductVersion() {
  return QStringLiteral(BRIVEL_APP_VERSION "+" BRIVEL_APP_BUILD);
}

InstalledAppVersion InstalledAppVersion::builtIn() {
  const QStringList parts = builtInProductVersion().split(QLatin1Char('+'));
  return parse(parts.value(0), parts.value(1)).value_or(InstalledAppVersion(parts.value(0), 0));
}

QCoro::Task<InstalledAppVersion> InstalledAppVersion::load(ProductVersionSource source) {
  const std::optional<QString> product = source ? source() : std::nullopt;
  if (!product) co_return builtIn();
  const QStringList parts = product->split(QLatin1Char('+'));
  co_return parse(parts.value(0), parts.value(1)).value_or(builtIn());
}

QCoro::Task<InstalledAppVersion> InstalledAppVersion::load() {
  // On every platform the product version is the one the build stamped into the program.
  co_return co_await load([] { return std::optional<QString>(builtInProductVersion()); });
}

}  // namespace brivel
