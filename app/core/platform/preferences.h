// Seam for the preferences store: small non-secret values that survive restarts.
// Reads give nullopt for an absent key or a value of another type.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>

namespace brivel {

class Preferences {
 public:
  virtual ~Preferences() = default;

  // The process's store over QSettings, created on first use.
  static Preferences& instance();
  // Tools that must not touch the user's settings put another store in its place; only before
  // the first use of instance().
  static void useProcessInstance(Preferences* preferences);

  virtual std::optional<qint64> intValue(const QString& key) const = 0;
  virtual std::optional<bool> boolValue(const QString& key) const = 0;
  virtual std::optional<QString> textValue(const QString& key) const = 0;
  virtual std::optional<QStringList> textListValue(const QString& key) const = 0;

  // Writes complete when the value is stored; a store that cannot keep it throws
  // PreferencesError.
  virtual void setInt(const QString& key, qint64 value) = 0;
  virtual void setBool(const QString& key, bool value) = 0;
  virtual void setText(const QString& key, const QString& value) = 0;
  virtual void setTextList(const QString& key, const QStringList& value) = 0;

  virtual QStringList keys() const = 0;
  virtual void remove(const QString& key) = 0;
};

class PreferencesError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace brivel
