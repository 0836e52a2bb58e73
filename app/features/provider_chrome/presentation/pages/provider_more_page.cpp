/*
 * Builds the whole menu once, in the constructor: each group becomes one block of rows on the
 * page, with the theme tile last. A tap runs the row's own copy of the open callback with that
 * row's route.
 */
#include "app/features/provider_chrome/presentation/pages/provider_more_page.h"

#include <QVBoxLayout>

#include "app/core/router/app_router.h"
#include "app/core/router/router_view.h"
#include "app/core/widgets/app_menu_group.h"
#include "app/core/widgets/app_page.h"
#include "app/core/widgets/theme_mode_tile.h"

namespace brivel {

ProviderMorePage::ProviderMorePage(QList<ProviderMoreGroup> groups, std::function<void(const QString& route)> onOpen, QWidget* parent)
    : QWidget(parent) {
  if (!onOpen) {
    // The router of the view the page stands in (tests run routers of their own).
    onOpen = [this](const QString& route) {
      RouterView* view = nullptr;
      // The climb runs at tap time, since the page may be given to its view only after
      // construction. It stops at the nearest RouterView; with none among the ancestors,
      // AppRouter's own router takes the route.
      for (QWidget* w = parentWidget(); w && !view; w = w->parentWidget()) view = qobject_cast<RouterView*>(w);
      (view ? view->router() : AppRouter::router()).go(route);
    };
  }
  setObjectName(QStringLiteral("providerMorePage"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  AppPageArgs args;
  args.spacing = 24;
  page_ = new AppPage({}, args, this);
  layout->addWidget(page_);
  for (const ProviderMoreGroup& group : groups) {
    QList<AppMenuItem> rows;
    for (const ProviderMoreRow& row : group.rows) {
      const QString route = row.item.route;
      rows.append(AppMenuItem{row.item.icon, row.item.label, row.subtitle, row.accent, [onOpen, route] {
                                if (onOpen) onOpen(route);
                              }});
    }
    page_->addBlock(new AppMenuGroup(group.title, rows));
  }
  page_->addBlock(new ThemeModeTile());
}

}  // namespace brivel
