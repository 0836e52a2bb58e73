// The centre's shell over its three roots: the centre ("/companion"), its boarding centres
// ("/pansion") and its training schools ("/school"). It is the provider shell with one of three
// descriptors and a CompanionShellViewModel as its identity.
#pragma once

#include <QString>

#include "app/features/provider_chrome/presentation/provider_shell_descriptor.h"

namespace brivel {

class CompanionCapabilities;
class HttpClient;
class ProviderActing;
class SelectedSchool;

enum class CompanionShellRoot { centre, pansion, school };

// What the descriptors reach beyond themselves; every member null means the application's own.
struct CompanionShellServices {
  HttpClient* client = nullptr;
  CompanionCapabilities* capabilities = nullptr;
  SelectedSchool* selectedSchool = nullptr;
  const ProviderActing* acting = nullptr;
  ProviderBadgeSource* pending = nullptr;
};

QString companionShellRootRoute(CompanionShellRoot root);
// Wizards and the school's course editor show no bottom navigation.
bool companionFocusedFlow(const QString& location);

ProviderShellDescriptor companionShellDescriptor(CompanionShellRoot root, CompanionShellServices services = {});

}  // namespace brivel
