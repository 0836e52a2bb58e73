// "/companion/more": the centre's pages that the bottom navigation has no room for, the centre
// settings and the theme choice.
#pragma once

#include <QList>

#include <functional>

#include "app/features/provider_chrome/presentation/pages/provider_more_page.h"

namespace brivel {

// The groups, rebuilt from the tables on every call.
QList<ProviderMoreGroup> companionMoreGroups();

class CompanionMorePage : public ProviderMorePage {
  Q_OBJECT
 public:
  // `onOpen` empty: the router of the view the page stands in.
  explicit CompanionMorePage(std::function<void(const QString& route)> onOpen = {}, QWidget* parent = nullptr);
};

}  // namespace brivel
