// Seam for what the desktop says about the look it wants: light or dark, and whether it asks
// applications to leave animations out. Qt 6.4 has no colour-scheme hint, so this is ours.
#pragma once

#include <QObject>
#include <QString>

#include <optional>

#ifndef Q_OS_WIN
#include <QDBusConnection>
#include <QDBusPendingCall>
#include <QDBusVariant>
#endif

namespace brivel {

class PlatformAppearance : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;

  // The desktop's own, created on first use.
  static PlatformAppearance& instance();

  // True while the desktop prefers a light look; light when it says nothing.
  virtual bool isLight() = 0;
  // True while the desktop asks for no animations.
  virtual bool animationsDisabled() = 0;

 Q_SIGNALS:
  void brightnessChanged();
  void animationsDisabledChanged();
};

#ifndef Q_OS_WIN
// Linux: the freedesktop settings portal ("org.freedesktop.appearance" "color-scheme" and GNOME's
// "enable-animations"); both are asked for when it is made, taken at the first use and then
// followed through SettingChanged.
class PortalAppearance final : public PlatformAppearance {
  Q_OBJECT
 public:
  static constexpr char kPortalService[] = "org.freedesktop.portal.Desktop";

  explicit PortalAppearance(QDBusConnection bus, QString service = QString::fromLatin1(kPortalService),
                            QObject* parent = nullptr);

  bool isLight() override;
  bool animationsDisabled() override;

 private Q_SLOTS:
  void onSettingChanged(const QString& nameSpace, const QString& key, const QDBusVariant& value);

 private:
  void ensureRead();
  QDBusPendingCall ask(const char* nameSpace, const char* key);
  // The answer of `call` (waited for, as long as its time limit), once.
  static std::optional<QVariant> answer(std::optional<QDBusPendingCall>& call);

  QDBusConnection bus_;
  QString service_;
  std::optional<QDBusPendingCall> colorScheme_;
  std::optional<QDBusPendingCall> enableAnimations_;
  bool read_ = false;
  bool light_ = true;
  bool animationsDisabled_ = false;
};
#endif

}  // namespace brivel
