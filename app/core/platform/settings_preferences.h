// Preferences over QSettings (the registry on Windows, an INI file on Linux).
#pragma once

#include "app/core/platform/preferences.h"

#include <QSettings>

#include <memory>

namespace brivel {

class SettingsPreferences final : public Preferences {
 public:
  // The user's native settings of the application.
  SettingsPreferences();
  // An INI file at `filePath`; for tests and tools.
  explicit SettingsPreferences(const QString& filePath);
  ~SettingsPreferences() override;

  std::optional<qint64> intValue(const QString& key) const override;
  std::optional<bool> boolValue(const QString& key) const override;
  std::optional<QString> textValue(const QString& key) const override;
  std::optional<QStringList> textListValue(const QString& key) const override;

  void setInt(const QString& key, qint64 value) override;
  void setBool(const QString& key, bool value) override;
  void setText(const QString& key, const QString& value) override;
  void setTextList(const QString& key, const QStringList& value) override;

  QStringList keys() const override;
  void remove(const QString& key) override;

 private:
  void store(const QString& key, const QVariant& value);

  std::unique_ptr<QSettings> settings_;
};

}  // namespace brivel
