/*
 * Builds the texts, links and choices of the services pages from a descriptor and the loaded
 * services, keeping no state between calls except the fixed sentences. The role picks the
 * sentences, while the descriptor's switches and modes decide the wizard's query and the package
 * box. The functions don't depend on one another, so they can be called in any order.
 */
#include "app/features/role_panel/domain/role_service_list.h"

#include <QSet>

#include "app/core/utils/pet_sizes.h"
#include "app/features/role_panel/domain/role_texts.h"

namespace brivel {

namespace {

const QString kToman = QStringLiteral("تومان");
const QString kHoursHint = QStringLiteral(
    "مشتری فقط در ساعت‌هایی که اینجا تعیین می‌کنید نوبت می‌گیرد. «تعداد ظرفیت» یعنی در همان ساعت چند حیوان را همزمان می‌پذیرید. روزی "
    "که ساعتی ندارد، تعطیل است.");

}  // namespace

const RoleServicesTexts& roleServicesTexts(const RolePanelDescriptor& d) {
  // The three sets are built on the first call and live until the program ends, so callers may
  // keep the returned reference.
  static const RoleServicesTexts clinic{
      QStringLiteral("با راهنمای قدم‌به‌قدم، خدمت و قیمتش را در چند دقیقه ثبت کنید؛ مثلاً «ویزیت و معاینه»."), {}, {kHoursHint}};
  static const RoleServicesTexts coach{
      QStringLiteral("با راهنمای قدم‌به‌قدم، خدمت و قیمتش را در چند دقیقه ثبت کنید؛ مثلاً «جلسه‌ی آموزش خصوصی»."),
      {},
      {kHoursHint, QStringLiteral("پانسیون آموزشی: مشتری فقط در همین ساعت‌ها پت را تحویل می‌دهد. روزی که ساعت ندارد روز شروع پانسیون "
                                  "نیست، ولی پت می‌تواند آن روز پیش شما بماند. تحویل گرفتن همان ساعت تحویل دادن در روز پایان است؛ با "
                                  "مشتری هماهنگ کنید.")}};
  static const RoleServicesTexts groomer{
      QStringLiteral("با راهنمای قدم‌به‌قدم، خدمت و قیمتش را در چند دقیقه ثبت کنید؛ مثلاً «شست‌وشو و کوتاهی»."),
      QStringLiteral("افزودن اولین خدمت"),
      {kHoursHint}};
  switch (d.role) {
    case RolePanelRole::coach: return coach;
    case RolePanelRole::groomer: return groomer;
    // Clinic leaves the switch to reach the final return, which also gives any unlisted role a
    // valid reference.
    case RolePanelRole::clinic: break;
  }
  return clinic;
}

QList<RoleCatalogItem> addableRoleItems(const QList<RoleCatalogItem>& catalog, const QList<RoleService>& services) {
  // Gathering the used ids first avoids searching the services for each catalogue entry. With
  // entries 1, 2 and 3, where 2 is unavailable and a service uses 3, only 1 remains.
  QSet<qint64> used;
  for (const RoleService& service : services) used.insert(service.assistanceId);
  QList<RoleCatalogItem> addable;
  for (const RoleCatalogItem& item : catalog)
    if (item.available && !used.contains(item.id)) addable.append(item);
  return addable;
}

// A service wins over a catalogue id when both are given; a null service with no id opens the
// wizard for a new one.
QString roleServiceWizardLocation(const RolePanelDescriptor& d, const RoleService* service, std::optional<qint64> assistanceId) {
  const QString base = d.root + QStringLiteral("/services/wizard");
  // The groomer's wizard has no online form and takes its one key alone.
  if (!d.onlineConsultation) {
    if (service) return base + QStringLiteral("?id=") + QString::number(service->id);
    if (assistanceId) return base + QStringLiteral("?assistance=") + QString::number(*assistanceId);
    return base;
  }
  // The null test comes first, so isOnlineOnly is called only on a real service. Service 7 gives
  // "?id=7&online=1" when online only and "?id=7&" otherwise: the separator stays even with
  // nothing after it.
  const QString online = service && service->isOnlineOnly() ? QStringLiteral("online=1") : QString();
  if (service) return base + QStringLiteral("?id=") + QString::number(service->id) + QLatin1Char('&') + online;
  if (assistanceId) return base + QStringLiteral("?assistance=") + QString::number(*assistanceId) + QLatin1Char('&');
  return base + QLatin1Char('?');
}

QString roleServiceSummary(const RoleService& service) {
  // Without a lowest price the line ends after the minutes, so no empty price part shows.
  QString line = faNumber(double(service.durationMinutes)) + QStringLiteral(" دقیقه");
  if (const std::optional<double> least = service.minPrice())
    line += QStringLiteral(" · از ") + faNumber(*least) + QLatin1Char(' ') + kToman;
  return line;
}

QString roleServiceDeleteQuestion(const RoleService& service) {
  // The number is the size of the service's package list, so a service without packages shows
  // zero.
  return QStringLiteral("«") + service.assistanceName + QStringLiteral("» با ") + faNumber(double(service.packages.size())) +
         QStringLiteral(" پکیجش حذف می‌شود. رزروهای قبلی و گزارش مالی پاک نمی‌شوند.");
}

// One unapproved service is enough, and an empty list gives false.
bool anyRoleServiceAwaiting(const QList<RoleService>& services) {
  for (const RoleService& service : services)
    if (!service.approved) return true;
  return false;
}

QString rolePackageBoxLine(const RolePanelDescriptor& d, const RolePackage& package) {
  const QString sizes = petSizesLabel(package.petSizes);
  // A role without modes gets the sizes alone, which may be an empty text.
  if (d.modes.isEmpty()) return sizes;
  const QString modes = d.trainingBoarding ? packageModesLines(package) : packageModesLine(package);
  // The separator is added only when there are sizes, so the line never starts with it. For a role
  // with training boarding the sizes share the first of the mode lines.
  return sizes.isEmpty() ? modes : sizes + QStringLiteral(" · ") + modes;
}

QString rolePackageBoxPrice(const RolePanelDescriptor& d, const RolePackage& package) {
  const QString amount = faNumber(package.shownPrice()) + QLatin1Char(' ') + kToman;
  // Tests the same empty mode list as rolePackageBoxLine, so the "from" wording appears exactly
  // for the roles whose box also lists modes.
  return d.modes.isEmpty() ? amount : QStringLiteral("از ") + amount;
}

}  // namespace brivel
