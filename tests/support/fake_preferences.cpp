/*
 * Keeps preferences in a hash of QVariants, where the type stored with a value decides which
 * getter sees it. Getters go through typed() and setters through store(), and both call check()
 * first, as keys() and remove() do.
 */
#include "tests/support/fake_preferences.h"

namespace brivel::test {

void FakePreferences::check(const QString& key) const {
  if (failing) throw PreferencesError("preferences: \"" + key.toStdString() + "\" refused by the test");
}

// Compares exact types and converts nothing: a stored true read through intValue() gives none, not
// 1. A missing key yields an invalid QVariant, which matches no type, so it gives none too.
template <typename T>
std::optional<T> FakePreferences::typed(const QString& key) const {
  check(key);
  const QVariant value = values.value(key);
  if (value.metaType() != QMetaType::fromType<T>()) return std::nullopt;
  return value.value<T>();
}

std::optional<qint64> FakePreferences::intValue(const QString& key) const { return typed<qint64>(key); }
std::optional<bool> FakePreferences::boolValue(const QString& key) const { return typed<bool>(key); }
std::optional<QString> FakePreferences::textValue(const QString& key) const { return typed<QString>(key); }
std::optional<QStringList> FakePreferences::textListValue(const QString& key) const { return typed<QStringList>(key); }

void FakePreferences::store(const QString& key, QVariant value) {
  check(key);
  values.insert(key, std::move(value));
}

void FakePreferences::setInt(const QString& key, qint64 value) { store(key, QVariant::fromValue(value)); }
void FakePreferences::setBool(const QString& key, bool value) { store(key, value); }
void FakePreferences::setText(const QString& key, const QString& value) { store(key, value); }
void FakePreferences::setTextList(const QString& key, const QStringList& value) { store(key, value); }

QStringList FakePreferences::keys() const {
  // No single key is concerned here, so a refusal names an empty one.
  check(QString());
  return values.keys();
}

void FakePreferences::remove(const QString& key) {
  check(key);
  values.remove(key);
}

}  // namespace brivel::test
