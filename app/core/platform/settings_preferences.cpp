/*
 * Stores preferences in a QSettings object, which is the user's native store or an INI file at a
 * given path. Each typed read fetches a QVariant and accepts it only if its stored type or text
 * form fits, so a missing or unsuitable value becomes nullopt and the caller picks the default.
 * The typed setters go through store(), which syncs before it returns and turns a bad status into
 * a PreferencesError. Preferences::instance() settles at its first call which object serves the
 * process.
 */
#include "app/core/platform/settings_preferences.h"

#include <QLoggingCategory>

namespace brivel {

namespace {

Q_LOGGING_CATEGORY(lcPreferences, "brivel.preferences")

// The INI format keeps every value as text and reads a one-element list back as a plain text and
// an empty list as an invalid value, so reads accept those forms as well as the typed ones that
// the registry and the in-process cache give.
bool isText(const QVariant& value) { return value.typeId() == QMetaType::QString; }

}  // namespace

SettingsPreferences::SettingsPreferences()
    : settings_(std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                            QStringLiteral("Brivel"), QStringLiteral("Brivel Provider"))) {}

SettingsPreferences::SettingsPreferences(const QString& filePath)
    : settings_(std::make_unique<QSettings>(filePath, QSettings::IniFormat)) {}

SettingsPreferences::~SettingsPreferences() = default;

namespace {
// Read once, when instance() first runs, so useProcessInstance() must be called before that; a
// later call changes nothing.
Preferences* processPreferences = nullptr;
}

void Preferences::useProcessInstance(Preferences* preferences) { processPreferences = preferences; }

Preferences& Preferences::instance() {
  // The static reference is bound once. Without a preset object a SettingsPreferences is allocated
  // and left undeleted, so it can still be used while other statics are being destroyed.
  static Preferences& preferences = processPreferences ? *processPreferences : *new SettingsPreferences();
  return preferences;
}

std::optional<qint64> SettingsPreferences::intValue(const QString& key) const {
  const QVariant value = settings_->value(key);
  bool ok = false;
  qint64 number = 0;
  // Bool and floating-point values fall to the default branch, where ok stays false and the result
  // is nullopt.
  switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
      number = value.toLongLong(&ok);
      break;
    case QMetaType::QString:
      // The whole text must be a number: "42" gives 42, while "42px" and an empty text clear ok.
      number = value.toString().toLongLong(&ok);
      break;
    default:
      break;
  }
  return ok ? std::optional<qint64>(number) : std::nullopt;
}

std::optional<bool> SettingsPreferences::boolValue(const QString& key) const {
  const QVariant value = settings_->value(key);
  if (value.typeId() == QMetaType::Bool) return value.toBool();
  if (isText(value)) {
    // Matches exact lower-case words, so "True", "1" and a stored integer give nullopt.
    if (value.toString() == QLatin1String("true")) return true;
    if (value.toString() == QLatin1String("false")) return false;
  }
  return std::nullopt;
}

std::optional<QString> SettingsPreferences::textValue(const QString& key) const {
  const QVariant value = settings_->value(key);
  if (isText(value)) return value.toString();
  return std::nullopt;
}

std::optional<QStringList> SettingsPreferences::textListValue(const QString& key) const {
  // Tells a missing key (nullopt) from a stored empty list, which may also read back as an invalid
  // value and is returned as an empty list below.
  if (!settings_->contains(key)) return std::nullopt;
  const QVariant value = settings_->value(key);
  if (value.typeId() == QMetaType::QStringList) return value.toStringList();
  if (isText(value)) return QStringList{value.toString()};
  if (!value.isValid()) return QStringList{};
  return std::nullopt;
}

void SettingsPreferences::setInt(const QString& key, qint64 value) { store(key, QVariant::fromValue(value)); }

void SettingsPreferences::setBool(const QString& key, bool value) { store(key, value); }

void SettingsPreferences::setText(const QString& key, const QString& value) { store(key, value); }

void SettingsPreferences::setTextList(const QString& key, const QStringList& value) { store(key, value); }

QStringList SettingsPreferences::keys() const { return settings_->allKeys(); }

void SettingsPreferences::remove(const QString& key) {
  // QSettings also removes the keys below this one: removing "a" drops "a/b" too.
  settings_->remove(key);
  settings_->sync();
  if (settings_->status() != QSettings::NoError) {
    qCWarning(lcPreferences).noquote() << "removing" << key << "failed:" << settings_->status();
    throw PreferencesError("preferences: removing \"" + key.toStdString() + "\" failed");
  }
}

void SettingsPreferences::store(const QString& key, const QVariant& value) {
  settings_->setValue(key, value);
  // Writes through at once; without it a failed write would show up after this call had already
  // reported success.
  settings_->sync();
  if (settings_->status() != QSettings::NoError) {
    qCWarning(lcPreferences).noquote() << "writing" << key << "failed:" << settings_->status();
    throw PreferencesError("preferences: writing \"" + key.toStdString() + "\" failed");
  }
}

}  // namespace brivel
