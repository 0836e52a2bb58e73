/*
 * Keeps track of whether the desktop wants a light look and whether it wants animations left out,
 * and signals changes to either. On Windows both values are read at construction and again
 * whenever a native event filter sees a settings broadcast. Elsewhere the constructor sends two
 * portal requests, and the first getter waits for the replies and then subscribes to later
 * changes. Both variants answer from cached values and signal only when a cached value differs
 * from the new one.
 */
#include "app/core/platform/platform_appearance.h"

#include <QVariant>

#ifdef Q_OS_WIN
#include <QAbstractNativeEventFilter>
#include <QCoreApplication>

#include <windows.h>
#else
#include <QDBusMessage>
#include <QDBusPendingCall>
#endif

namespace brivel {

#ifdef Q_OS_WIN

namespace {

// HKCU ...\Themes\Personalize AppsUseLightTheme (absent: light) and the "Show animations in
// Windows" setting; WM_SETTINGCHANGE says when either may have changed.
class RegistryAppearance final : public PlatformAppearance, public QAbstractNativeEventFilter {
 public:
  // Without an application object no filter is installed, and the values stay as they were read
  // here.
  RegistryAppearance() {
    light_ = readLight();
    animationsDisabled_ = readAnimationsDisabled();
    if (QCoreApplication::instance() != nullptr) QCoreApplication::instance()->installNativeEventFilter(this);
  }
  ~RegistryAppearance() override {
    // The instance is a function static and can outlive the application object; then there is
    // nothing left to unregister from.
    if (QCoreApplication::instance() != nullptr) QCoreApplication::instance()->removeNativeEventFilter(this);
  }

  bool isLight() override { return light_; }
  bool animationsDisabled() override { return animationsDisabled_; }

  // Returns false on every path, so the message still reaches Qt and other filters. The broadcast
  // covers many unrelated settings, hence the comparison with the cached values before signalling.
  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
    if (eventType != "windows_generic_MSG") return false;
    const auto* msg = static_cast<const MSG*>(message);
    if (msg->message != WM_SETTINGCHANGE) return false;
    const bool light = readLight();
    if (light != light_) {
      // Stored before the signal, so a slot that calls isLight() already gets the new value.
      light_ = light;
      Q_EMIT brightnessChanged();
    }
    const bool disabled = readAnimationsDisabled();
    if (disabled != animationsDisabled_) {
      animationsDisabled_ = disabled;
      Q_EMIT animationsDisabledChanged();
    }
    return false;
  }

 private:
  static bool readLight() {
    DWORD value = 1;
    DWORD size = sizeof value;
    // The type flag makes a value that is not a DWORD fail like an absent one, and both count as
    // light.
    if (RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                     L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &value, &size) != ERROR_SUCCESS) {
      return true;
    }
    return value != 0;
  }
  static bool readAnimationsDisabled() {
    BOOL enabled = TRUE;
    // A failed query counts as animations being on.
    if (!SystemParametersInfoW(SPI_GETCLIENTAREAANIMATION, 0, &enabled, 0)) return false;
    return enabled == FALSE;
  }

  bool light_ = true;
  bool animationsDisabled_ = false;
};

}  // namespace

PlatformAppearance& PlatformAppearance::instance() {
  static RegistryAppearance appearance;
  return appearance;
}

#else

namespace {

constexpr char kPortalPath[] = "/org/freedesktop/portal/desktop";
constexpr char kSettingsInterface[] = "org.freedesktop.portal.Settings";
constexpr char kAppearance[] = "org.freedesktop.appearance";
constexpr char kColorScheme[] = "color-scheme";
constexpr char kGnomeInterface[] = "org.gnome.desktop.interface";
constexpr char kEnableAnimations[] = "enable-animations";
constexpr int kPortalTimeoutMs = 1000;

// Strips any number of variant layers; a plain value comes back unchanged.
QVariant unwrap(QVariant value) {
  // Older portals wrap the value in a second variant.
  while (value.userType() == qMetaTypeId<QDBusVariant>()) value = value.value<QDBusVariant>().variant();
  return value;
}

// color-scheme: 1 prefers dark; 2 prefers light; 0 (no preference) and anything else count as light.
bool lightFromColorScheme(const QVariant& value) {
  // A wrapped 1 gives false (dark) and 2 gives true; a value that does not convert to a number
  // clears ok and so gives true.
  bool ok = false;
  const uint scheme = unwrap(value).toUInt(&ok);
  return !(ok && scheme == 1);
}

bool disabledFromEnableAnimations(const QVariant& value) {
  const QVariant plain = unwrap(value);
  // Only a real boolean false disables animations; a value of another type leaves them on.
  return plain.userType() == QMetaType::Bool && !plain.toBool();
}

}  // namespace

PlatformAppearance& PlatformAppearance::instance() {
  static PortalAppearance appearance(QDBusConnection::sessionBus());
  return appearance;
}

// Both settings are asked for at once and their answers taken at the first use: the start asks
// while it waits for the keyring, instead of the first page's build waiting for two round trips.
PortalAppearance::PortalAppearance(QDBusConnection bus, QString service, QObject* parent)
    : PlatformAppearance(parent), bus_(std::move(bus)), service_(std::move(service)) {
  // Without a session bus both requests stay empty and the defaults hold: light, with animations.
  if (!bus_.isConnected()) return;
  colorScheme_ = ask(kAppearance, kColorScheme);
  enableAnimations_ = ask(kGnomeInterface, kEnableAnimations);
}

bool PortalAppearance::isLight() {
  ensureRead();
  return light_;
}

bool PortalAppearance::animationsDisabled() {
  ensureRead();
  return animationsDisabled_;
}

// Runs its body once, even when the portal fails. The change subscription is made here, so no
// signal is emitted until one of the getters has been called. The first values are stored without
// a signal, because the getter that asked returns them.
void PortalAppearance::ensureRead() {
  if (read_) return;
  read_ = true;
  if (!bus_.isConnected()) return;
  if (const auto scheme = answer(colorScheme_)) light_ = lightFromColorScheme(*scheme);
  if (const auto enable = answer(enableAnimations_)) animationsDisabled_ = disabledFromEnableAnimations(*enable);
  bus_.connect(service_, QString::fromLatin1(kPortalPath), QString::fromLatin1(kSettingsInterface),
               QStringLiteral("SettingChanged"), this, SLOT(onSettingChanged(QString, QString, QDBusVariant)));
}

QDBusPendingCall PortalAppearance::ask(const char* nameSpace, const char* key) {
  auto message = QDBusMessage::createMethodCall(service_, QString::fromLatin1(kPortalPath),
                                                QString::fromLatin1(kSettingsInterface), QStringLiteral("Read"));
  message << QString::fromLatin1(nameSpace) << QString::fromLatin1(key);
  // Returns without waiting. Both requests are sent back to back, so their time limits overlap
  // instead of adding up.
  return bus_.asyncCall(message, kPortalTimeoutMs);
}

std::optional<QVariant> PortalAppearance::answer(std::optional<QDBusPendingCall>& call) {
  if (!call) return std::nullopt;
  call->waitForFinished();
  const QDBusMessage reply = call->reply();
  // Emptied after use, so a second call for the same request yields nullopt.
  call.reset();
  // An error reply, which includes a time-out, yields nullopt, and the caller then keeps its
  // default.
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return std::nullopt;
  return reply.arguments().constFirst();
}

void PortalAppearance::onSettingChanged(const QString& nameSpace, const QString& key, const QDBusVariant& value) {
  // The portal announces every setting through this one signal; pairs other than the two handled
  // here are ignored.
  if (nameSpace == QLatin1String(kAppearance) && key == QLatin1String(kColorScheme)) {
    const bool light = lightFromColorScheme(value.variant());
    if (light == light_) return;
    light_ = light;
    Q_EMIT brightnessChanged();
  } else if (nameSpace == QLatin1String(kGnomeInterface) && key == QLatin1String(kEnableAnimations)) {
    const bool disabled = disabledFromEnableAnimations(value.variant());
    if (disabled == animationsDisabled_) return;
    animationsDisabled_ = disabled;
    Q_EMIT animationsDisabledChanged();
  }
}

#endif

}  // namespace brivel
