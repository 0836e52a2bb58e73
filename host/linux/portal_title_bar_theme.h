// The title bar on Linux: the desktop's colour scheme from the freedesktop settings portal
// ("org.freedesktop.appearance" "color-scheme"), applied to X11 windows through the
// _GTK_THEME_VARIANT property that window managers read for their decorations.
#pragma once

#include <QDBusConnection>
#include <QDBusVariant>
#include <QObject>
#include <QString>

#include <vector>

#include "host/title_bar_theme.h"

namespace brivel {

class PortalTitleBarTheme : public QObject, public TitleBarTheme {
  Q_OBJECT
 public:
  static constexpr char kPortalService[] = "org.freedesktop.portal.Desktop";

  explicit PortalTitleBarTheme(QDBusConnection bus, QString service = QString::fromLatin1(kPortalService),
                               QObject* parent = nullptr);

  std::optional<bool> prefersDark() override;
  void apply(std::uintptr_t nativeWindow) override;

 private Q_SLOTS:
  void onSettingChanged(const QString& nameSpace, const QString& key, const QDBusVariant& value);

 private:
  void applyTo(std::uintptr_t nativeWindow, bool dark);

  QDBusConnection bus_;
  QString service_;
  std::vector<std::uintptr_t> windows_;
  bool watching_ = false;
};

}  // namespace brivel
