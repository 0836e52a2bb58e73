// In-memory preferences for tests; `failing` makes every operation throw PreferencesError.
#pragma once

#include "app/core/platform/preferences.h"

#include <QHash>
#include <QVariant>

namespace brivel::test {

// Setters and getters meet in `values`, which tests may also fill and read directly.
class FakePreferences final : public Preferences {
 public:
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

  // A value put here by hand must have the getter's exact type: intValue() finds a qint64 but not
  // a plain int.
  QHash<QString, QVariant> values;
  // Looked at before `values` is touched, so a refused write or removal changes nothing, and the
  // old values are readable again once this is cleared.
  bool failing = false;

 private:
  template <typename T>
  std::optional<T> typed(const QString& key) const;
  void store(const QString& key, QVariant value);
  void check(const QString& key) const;
};

}  // namespace brivel::test
