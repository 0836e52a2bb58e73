#include "app/core/app_update/domain/installed_app_version.h"

#include <QRegularExpression>
#include <QStringList>

namespace brivel {

std::optional<InstalledAppVersion> InstalledAppVersion::parse(const QString& versionText, const QString& buildText) {
  static const QRegularExpression versionPattern(
      QStringLiteral("^[0-9]+(?:\\.[0-9]+){1,3}(?:[-+][A-Za-z0-9.+-]+)?$"));
  static const QRegularExpression buildPattern(QStringLiteral("^[0-9]+$"));
  const QString version = versionText.trimmed();
  const QString build = buildText.trimmed();
  if (!versionPattern.match(version).hasMatch() || !buildPattern.match(build).hasMatch()) return std::nullopt;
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
