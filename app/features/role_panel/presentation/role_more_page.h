// "/<root>/more" of a clinic, trainer or groomer panel: the pages the bottom bar has no room for,
// each with its line and tint, then the theme choice. Only what the acting membership may open.
#pragma once

#include <QList>

#include <functional>

#include "app/features/provider_chrome/presentation/pages/provider_more_page.h"
#include "app/features/role_panel/domain/role_panel_descriptor.h"

namespace brivel {

class ProviderActing;

// The one group ("مدیریت …"), rebuilt from the tables on every call.
QList<ProviderMoreGroup> roleMoreGroups(const RolePanelDescriptor& descriptor, const ProviderActing* acting = nullptr);

class RoleMorePage : public ProviderMorePage {
  Q_OBJECT
 public:
  // `onOpen` empty: the router of the view the page stands in.
  explicit RoleMorePage(const RolePanelDescriptor& descriptor, const ProviderActing* acting = nullptr,
                        std::function<void(const QString& route)> onOpen = {}, QWidget* parent = nullptr);
};

}  // namespace brivel
