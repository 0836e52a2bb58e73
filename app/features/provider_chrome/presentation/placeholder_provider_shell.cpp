#include "app/features/provider_chrome/presentation/placeholder_provider_shell.h"

#include "app/features/provider_chrome/presentation/provider_shell.h"

namespace brivel {

namespace {

// A stand-in panel knows no account yet: its bars show their nameless form.
class PlaceholderIdentity : public ProviderIdentityModel {
 public:
  using ProviderIdentityModel::ProviderIdentityModel;
  CompanionIdentity identity() const override { return {}; }
};

}  // namespace

ProviderShellDescriptor placeholderShellDescriptor(const PlaceholderShellArgs& args) {
  ProviderShellDescriptor d;
  d.home = args.home;
  d.roleLabel = args.viewName;
  // A non-empty home here makes the sidebar show its settings gear, which then leads to the home.
  d.settingsRoute = args.home;
  d.back = args.resolve;
  d.identity = [](QObject* parent) -> ProviderIdentityModel* { return new PlaceholderIdentity(parent); };
  return d;
}

RouteShell* placeholderProviderShell(const ShellContext& context, const PlaceholderShellArgs& args) {
  return new ProviderShell(context, placeholderShellDescriptor(args));
}

}  // namespace brivel
