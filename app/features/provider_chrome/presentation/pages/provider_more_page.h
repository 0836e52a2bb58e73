// The more page of a provider panel's narrow layout: titled groups of menu rows, then the theme
// choice. The panel hands the groups; a row's tap goes where its entry points.
#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include "app/core/theme/adaptive_color.h"
#include "app/features/provider_chrome/domain/companion_nav_item.h"

namespace brivel {

class AppPage;

struct ProviderMoreRow {
  CompanionNavItem item;
  QString subtitle;  // empty: none
  std::optional<AdaptiveColor> accent;
};

struct ProviderMoreGroup {
  QString title;
  QList<ProviderMoreRow> rows;
};

class ProviderMorePage : public QWidget {
  Q_OBJECT
 public:
  // `onOpen` empty: the router of the view the page stands in goes to the row's route.
  ProviderMorePage(QList<ProviderMoreGroup> groups, std::function<void(const QString& route)> onOpen = {}, QWidget* parent = nullptr);

  AppPage* page() const { return page_; }

 private:
  AppPage* page_;
};

}  // namespace brivel
