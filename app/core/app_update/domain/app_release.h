// A release of the application as the signed manifest describes it for one platform, and the two
// questions the update gate asks of it.
#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace brivel {

enum class AppReleasePlatform { android, ios, windows, web, unsupported };

// The key of the platform's entry under "platforms" ("windows"); empty for unsupported.
QString appReleasePlatformKey(AppReleasePlatform platform);

class AppRelease {
 public:
  AppRelease(QString latestVersion, qint64 latestBuild, QString minimumVersion, qint64 minimumBuild, QUrl url,
             QString title, QString message, QStringList releaseNotes, bool forceUpdate, std::optional<QString> sha256);

  // The release the manifest offers to `platform`; none when updates are switched off, the
  // platform has no usable entry, the version is empty or the address unusable.
  static std::optional<AppRelease> fromManifest(const QJsonObject& manifest, AppReleasePlatform platform);

  const QString& latestVersion() const { return latestVersion_; }
  qint64 latestBuild() const { return latestBuild_; }
  const QString& minimumVersion() const { return minimumVersion_; }
  qint64 minimumBuild() const { return minimumBuild_; }
  const QUrl& url() const { return url_; }
  const QString& title() const { return title_; }
  const QString& message() const { return message_; }
  const QStringList& releaseNotes() const { return releaseNotes_; }
  bool forceUpdate() const { return forceUpdate_; }
  // 64 lower-case hexadecimal characters, or none.
  const std::optional<QString>& sha256() const { return sha256_; }

  bool isNewerThan(const QString& installedVersion, qint64 installedBuild) const;
  // Forced by the manifest, or the installed version lies below the minimum.
  bool mustUpdate(const QString& installedVersion, qint64 installedBuild) const;

 private:
  QString latestVersion_;
  qint64 latestBuild_;
  QString minimumVersion_;
  qint64 minimumBuild_;
  QUrl url_;
  QString title_;
  QString message_;
  QStringList releaseNotes_;
  bool forceUpdate_;
  std::optional<QString> sha256_;
};

}  // namespace brivel
