/*
 * Keeps the state of a five-step service form and the rules that change it. start fixes the
 * route's terms, then loaded fills the lists and takes up the item or stored service the route
 * names; pick needs those lists, because it looks for a stored service of the chosen item. Steps
 * move through goTo and next, which run validate on the current state and leave a refusal in
 * error. The descriptor is held as a plain pointer, so it must outlive the wizard.
 */
#include "app/features/role_panel/domain/role_service_wizard.h"

#include <algorithm>

namespace brivel {

RoleServiceWizard RoleServiceWizard::start(const RolePanelDescriptor& d, RoleWizardRoute route, double profilePercent) {
  RoleServiceWizard w;
  w.descriptor = &d;
  w.route = route;
  // A role without online consultation has no online wizard.
  if (!d.onlineConsultation) w.route.online = false;
  w.profilePercent = profilePercent;
  w.serviceId = route.serviceId > 0 ? route.serviceId : 0;
  w.online = w.route.online;
  return w;
}

void RoleServiceWizard::loaded(QList<RoleCatalogItem> catalogItems, QList<RoleService> stored, QList<WizardPerson> persons) {
  catalog = std::move(catalogItems);
  services = std::move(stored);
  people = std::move(persons);
  usedAssistanceIds.clear();
  for (const RoleService& s : services) usedAssistanceIds.insert(s.assistanceId);
  // A service id in the route wins over a catalogue item, so the item is tried only without one.
  if (serviceId == 0 && route.assistanceId > 0) {
    for (const RoleCatalogItem& item : catalog)
      if (item.id == route.assistanceId && item.available) {
        pick(item);
        step = 1;
        break;
      }
  }
  // A service already adopted through pick matches here too and is adopted again, with the same
  // result.
  for (const RoleService& s : services)
    if (serviceId > 0 && s.id == serviceId) adopt(s);
  error.reset();
}

// Leaves picked and step as they are; pick sets picked itself after this call.
void RoleServiceWizard::forget() {
  service.reset();
  serviceId = 0;
  online = route.online;
  packages.clear();
  removedPackageIds.clear();
  userIds.clear();
  description.clear();
  duration = 60;
  customDuration = false;
}

// An item that already has a stored service opens that service instead of starting a second one
// for the same item.
void RoleServiceWizard::pick(const RoleCatalogItem& item) {
  const RoleService* stored = nullptr;
  for (const RoleService& s : services)
    if (s.assistanceId == item.id) {
      stored = &s;
      break;
    }
  if (!stored) {
    // Without this the earlier service's id and packages would carry over to the new item. When
    // nothing was adopted, packages already entered stay.
    if (service) forget();
    picked = item;
  } else {
    const RoleService copy = *stored;
    adopt(copy);
    step = 1;
  }
  error.reset();
}

void RoleServiceWizard::adopt(const RoleService& s) {
  service = s;
  serviceId = s.id;
  // Only ever switches online on; a mixed service leaves the route's choice in place.
  if (s.isOnlineOnly() && descriptor->onlineConsultation) online = true;
  picked.reset();
  for (const RoleCatalogItem& item : catalog)
    if (item.id == s.assistanceId) {
      picked = item;
      break;
    }
  // The service may be gone from the catalogue; an item built from its own fields keeps step 0
  // passing.
  if (!picked) picked = RoleCatalogItem{s.assistanceId, s.assistanceName, s.pictureUrl, true};
  duration = int(s.durationMinutes);
  // 75 minutes is no preset and counts as custom, 90 does not.
  customDuration = !kRoleDurationPresets.contains(duration);
  description = s.description;
  packages = s.packages;
  removedPackageIds.clear();
  userIds = s.userIds;
}

double RoleServiceWizard::percent() const {
  if (service && service->effectiveCommissionPercent > 0) return service->effectiveCommissionPercent;
  return profilePercent > 0 ? profilePercent : 0;
}

QList<int> RoleServiceWizard::allowedModes() const {
  if (descriptor->modes.isEmpty()) return {};
  if (online) return {kModeOnline};
  return {kModeInPerson, kModeAtHome};
}

QString RoleServiceWizard::serviceName() const {
  if (picked && !picked->name.isEmpty()) return picked->name;
  return service ? service->assistanceName : QString();
}

std::optional<QString> RoleServiceWizard::servicePicture() const {
  if (picked && picked->pictureUrl) return picked->pictureUrl;
  return service ? service->pictureUrl : std::nullopt;
}

std::optional<QString> RoleServiceWizard::validate(int at) const {
  switch (at) {
    case 0:
      if (!picked) return kRoleWizardPickService;
      break;
    case 1:
      if (packages.isEmpty()) return kRoleWizardNoPackage;
      // Uses the share in force now, so a package stored under a lower share can be refused; the
      // first such package is named.
      for (const RolePackage& p : packages)
        if (p.needsPrepayFix(percent()))
          return QStringLiteral("پیش‌پرداخت بسته‌ی «") + p.name + QStringLiteral("» کمتر از حداقل فعلی است؛ آن را ویرایش و اصلاح کنید.");
      break;
    case 2:
      if (duration < kMinDuration || duration > kMaxDuration) return kRoleWizardDuration;
      break;
    default: break;
  }
  return std::nullopt;
}

void RoleServiceWizard::goTo(int target) {
  target = std::clamp(target, 0, kSteps - 1);
  // From step 0 to 4 without packages, step 0 passes and step 1 stops the move. The target itself
  // is not checked, and moving back skips the loop.
  for (int at = step; at < target; ++at)
    if (const std::optional<QString> message = validate(at)) {
      step = at;
      error = message;
      return;
    }
  step = target;
  error.reset();
}

bool RoleServiceWizard::next() {
  if (const std::optional<QString> message = validate(step)) {
    error = message;
    return false;
  }
  if (step == kSteps - 1) return true;
  goTo(step + 1);
  // False means either refused or moved on; error tells the two apart.
  return false;
}

void RoleServiceWizard::setDuration(int minutes, bool custom) {
  duration = minutes;
  customDuration = custom || !kRoleDurationPresets.contains(minutes);
  error.reset();
}

void RoleServiceWizard::putPackage(std::optional<qsizetype> index, const RolePackage& package) {
  // An index outside the list appends instead of failing.
  if (index && *index >= 0 && *index < packages.size()) packages[*index] = package;
  else packages.append(package);
  error.reset();
}

void RoleServiceWizard::removePackage(qsizetype index) {
  if (index < 0 || index >= packages.size()) return;
  const RolePackage gone = packages.takeAt(index);
  // A package with id 0 was never stored, so there is nothing to delete later.
  if (gone.id > 0) removedPackageIds.append(gone.id);
}

void RoleServiceWizard::toggleUser(qint64 userId) {
  // A person removed and chosen again goes to the end.
  if (!userIds.removeOne(userId)) userIds.append(userId);
}

QString RoleServiceWizard::nextLabel() const {
  if (step < kSteps - 1) return QStringLiteral("ادامه");
  // Follows service, not serviceId: an id without an adopted service still gets the wording for a
  // new one.
  if (online) return service ? QStringLiteral("ذخیره‌ی مشاوره‌ی آنلاین") : QStringLiteral("ثبت مشاوره‌ی آنلاین");
  return service ? QStringLiteral("ذخیره‌ی خدمت") : QStringLiteral("ثبت خدمت");
}

QString RoleServiceWizard::savedToast() const {
  return service ? QStringLiteral("تغییرات خدمت ذخیره شد.") : QStringLiteral("خدمت ثبت شد و برای تأیید مدیر ارسال شد.");
}

}  // namespace brivel
