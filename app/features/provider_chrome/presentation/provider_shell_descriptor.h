// What a provider panel tells the one provider shell about itself. A panel adds a descriptor;
// the shell, its bars and its rules are shared by every panel.
#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>

#include "app/core/theme/adaptive_color.h"
#include "app/core/widgets/app_icon.h"

#include "app/core/router/shell_back.h"
#include "app/features/provider_chrome/domain/companion_nav_item.h"

namespace brivel {

class HttpClient;

// The identity the chrome shows; the shell owns one per shell instance.
class ProviderIdentityModel : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  virtual CompanionIdentity identity() const = 0;
  // The shell's location changed (also its first one).
  virtual void locationChanged(const QString& location) { Q_UNUSED(location); }

 Q_SIGNALS:
  void changed();
};

// A count shown on one entry of the bottom navigation. The source may be process-wide; the
// shell starts it when it comes on screen and stops it when it goes.
class ProviderBadgeSource : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  virtual int count() const = 0;
  virtual void start() {}
  virtual void stop() {}

 Q_SIGNALS:
  void changed();
};

// A count that its owner sets (a session's pending count, or none yet).
class ProviderBadgeCount : public ProviderBadgeSource {
  Q_OBJECT
 public:
  using ProviderBadgeSource::ProviderBadgeSource;
  int count() const override { return count_; }
  void setCount(int count) {
    if (count == count_) return;
    count_ = count;
    Q_EMIT changed();
  }

 private:
  int count_ = 0;
};

using NavItems = std::function<QList<CompanionNavItem>()>;

// An icon in the muted colour on the field's fill, or, with a tile colour, a white icon on it.
struct ProviderLogoPlaceholder {
  AppIcon icon = AppIcon::user;
  std::optional<AdaptiveColor> tile;
};

struct ProviderShellDescriptor {
  // The panel's home route ("/companion"): the identity bar shows there, back leaves from there.
  QString home;
  // Under the name in the narrow home bar ("نماینده").
  QString roleLabel;
  // The sidebar's gear goes here (empty: no gear); its tooltip.
  QString settingsRoute;
  QString settingsLabel = QStringLiteral("تنظیمات کلینیک");
  // Called on every rebuild, so a filter by the acting membership runs each time.
  NavItems sidebarItems;
  // The home entry is selected only on the home route itself, unless it stands for the pages
  // below it too (the school entry opens the selected school's page).
  bool homeSidebarExact = true;
  // More sidebar entries selected only on their exact route.
  QStringList sidebarExactRoutes;
  // Empty: no bottom navigation.
  NavItems mobileItems;
  NavItems moreItems;
  // The bottom entry that stands for the more items.
  QString moreRoute;
  // Bottom entries selected only on their exact route.
  QStringList bottomExactRoutes;
  // The bottom entry that carries the badge, and where its count comes from (null: none); it is
  // asked after the identity, which it may be part of.
  QString badgeRoute;
  std::function<ProviderBadgeSource*(ProviderIdentityModel* identity)> badge;
  // Narrow: the identity bar on every page but a focused flow, not only on the home route.
  bool identityBarEverywhere = false;
  // The more entry of the bottom bar is selected whenever no other entry is, not only on the
  // pages of the more items.
  bool moreCatchAll = false;
  // What the sidebar's logo shows without a picture.
  ProviderLogoPlaceholder logoPlaceholder;
  // Pages shown without the bottom navigation (wizards, editors).
  std::function<bool(const QString& location)> isFocusedFlow;
  // Where back leads when there is nothing to pop.
  BackResolver back;
  // The route a chosen entry really opens (the school entry opens the selected school).
  std::function<QString(const QString& route)> navigate;
  // Made once per shell, parented to it.
  std::function<ProviderIdentityModel*(QObject* parent)> identity;
  // The sidebar's own width, its margins aside.
  int sidebarWidth = 220;
  // A fixed badge under the sidebar's name in place of the approval state (empty: the approval).
  QString roleBadge;
  // A button at the foot of the sidebar (empty label: none) and where it leads.
  QString footLabel;
  QString footRoute;
  // The top bar's user name until the user is read, and when the user has none (empty: the
  // bar's own).
  QString defaultUserName;
  // The top bar's user chip.
  QString userRoute = QStringLiteral("/profiles");
  // The wide top bar's title from the shell title (empty: the shell title itself); asked again
  // when the identity changes.
  std::function<QString(const QString& title)> wideTitle;
  // The narrow home bar's name and the line under it (empty: the identity's name and roleLabel).
  std::function<std::pair<QString, QString>(const CompanionIdentity& identity)> homeBarLines;
  // The top bar reads the signed-in user through it; null: the application's client.
  HttpClient* client = nullptr;
};

// The sidebar's exact routes: the home (unless it covers its pages) and the extra ones.
QStringList sidebarExactRoutes(const ProviderShellDescriptor& descriptor);

}  // namespace brivel
