// The staff desk's frame: the one provider shell fed by a staff descriptor. It starts the desk's
// load, reloads it on reserve notifications and counts the reserves ready to complete on the
// reserves entry.
#pragma once

#include <QList>

#include "app/features/provider_chrome/domain/companion_nav_item.h"
#include "app/features/provider_chrome/presentation/provider_shell_descriptor.h"

namespace brivel {

class NotificationInboxViewModel;
class StaffSession;
class TimerSource;

// "داشبورد", "رزروها", "آنلاین" (with `hasOnline`), "بیشتر".
QList<CompanionNavItem> staffNavItems(bool hasOnline);

struct StaffShellServices {
  NotificationInboxViewModel* inbox = nullptr;  // the application's when null
  TimerSource* timers = nullptr;                // Qt's when null
};

ProviderShellDescriptor staffShellDescriptor(StaffSession& session, StaffShellServices services = {});

}  // namespace brivel
