// The version of the running program: a version text and a build number.
#pragma once

#include <QCoroTask>
#include <QString>

#include <functional>
#include <optional>

namespace brivel {

// The platform's product version of the running program, "1.0.36+40" (version, "+", build);
// none when it has none.
using ProductVersionSource = std::function<std::optional<QString>()>;

class InstalledAppVersion {
 public:
  // The trimmed version must be two to four numbers separated by "." with an optional "-" or
  // "+" suffix of letters, digits, ".", "+" and "-"; the trimmed build a decimal integer of 0 or
  // more.
  static std::optional<InstalledAppVersion> parse(const QString& versionText, const QString& buildText);

  // The version `source` reports; the version this build carries when it reports none, or
  // something `parse` refuses.
  static QCoro::Task<InstalledAppVersion> load(ProductVersionSource source);
  static QCoro::Task<InstalledAppVersion> load();

  // What this build carries (the project's version and build number).
  static InstalledAppVersion builtIn();
  static QString builtInProductVersion();

  const QString& version() const { return version_; }
  qint64 build() const { return build_; }

 private:
  InstalledAppVersion(QString version, qint64 build) : version_(std::move(version)), build_(build) {}

  QString version_;
  qint64 build_;
};

}  // namespace brivel
