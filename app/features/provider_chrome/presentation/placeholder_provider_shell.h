// The provider shell around a panel that has no shell of its own yet: its home, its back rule
// and its name as the role, without navigation entries. Installed for every stand-in shell row.
#pragma once

#include "app/core/router/placeholder_page.h"
#include "app/features/provider_chrome/presentation/provider_shell_descriptor.h"

namespace brivel {

ProviderShellDescriptor placeholderShellDescriptor(const PlaceholderShellArgs& args);
RouteShell* placeholderProviderShell(const ShellContext& context, const PlaceholderShellArgs& args);

}  // namespace brivel
