/*
 * Decides which items each filter of the module page lets through and gives the filters their
 * labels. There is one matches overload per filter enum, and countOf in the header calls the same
 * overloads, so a filter's count follows the same rule as its list. serviceBoxes groups packages
 * by service, and ofService narrows the list to the service of one box. All functions leave their
 * input unchanged and keep no state.
 */
#include "app/features/companion/domain/companion_module_filters.h"

#include <algorithm>

namespace brivel::companion_module {

// Nothing ties this list to the enum: a new enumerator also has to be added here, or it will not
// be offered. The same holds for the two lists below.
QList<CompanionPackageFilter> packageFilters() {
  return {CompanionPackageFilter::all, CompanionPackageFilter::active, CompanionPackageFilter::inactive, CompanionPackageFilter::prepaid,
          CompanionPackageFilter::noPrepayment};
}

QList<CompanionTeamFilter> teamFilters() {
  return {CompanionTeamFilter::all, CompanionTeamFilter::active, CompanionTeamFilter::inactive, CompanionTeamFilter::pending, CompanionTeamFilter::rejected};
}

QList<CompanionCommentFilter> commentFilters() {
  return {CompanionCommentFilter::all, CompanionCommentFilter::unanswered, CompanionCommentFilter::answered, CompanionCommentFilter::positive,
          CompanionCommentFilter::critical};
}

QString filterLabel(CompanionPackageFilter filter) {
  switch (filter) {
    // Leaves the switch for the label at the end, which also answers a value outside the enum.
    // Without a default case, compilers can warn about an enumerator that has no label.
    case CompanionPackageFilter::all: break;
    case CompanionPackageFilter::active: return QStringLiteral("فعال");
    case CompanionPackageFilter::inactive: return QStringLiteral("غیرفعال");
    case CompanionPackageFilter::prepaid: return QStringLiteral("دارای پیش\u200cپرداخت");
    case CompanionPackageFilter::noPrepayment: return QStringLiteral("بدون پیش\u200cپرداخت");
  }
  return QStringLiteral("همه");
}

QString filterLabel(CompanionTeamFilter filter) {
  switch (filter) {
    case CompanionTeamFilter::all: break;
    case CompanionTeamFilter::active: return QStringLiteral("فعال");
    case CompanionTeamFilter::inactive: return QStringLiteral("غیرفعال");
    case CompanionTeamFilter::pending: return QStringLiteral("در انتظار پذیرش");
    case CompanionTeamFilter::rejected: return QStringLiteral("ردشده");
  }
  return QStringLiteral("همه");
}

QString filterLabel(CompanionCommentFilter filter) {
  switch (filter) {
    case CompanionCommentFilter::all: break;
    case CompanionCommentFilter::unanswered: return QStringLiteral("بدون پاسخ");
    case CompanionCommentFilter::answered: return QStringLiteral("پاسخ داده شده");
    case CompanionCommentFilter::positive: return QStringLiteral("امتیاز ۴ و ۵");
    case CompanionCommentFilter::critical: return QStringLiteral("امتیاز ۱ تا ۳");
  }
  return QStringLiteral("همه");
}

bool matches(const CompanionPanelItem& item, CompanionPackageFilter filter) {
  // A missing prepayment counts as 0, so such a package falls under noPrepayment together with
  // those that state 0.
  const double prepayment = item.prepayment.value_or(0);
  switch (filter) {
    case CompanionPackageFilter::all: return true;
    // An empty optional equals neither true nor false, so an item whose active state is unknown
    // appears under neither filter, only under those that do not ask for it.
    case CompanionPackageFilter::active: return item.active == true;
    case CompanionPackageFilter::inactive: return item.active == false;
    case CompanionPackageFilter::prepaid: return prepayment > 0;
    case CompanionPackageFilter::noPrepayment: return prepayment <= 0;
  }
  return true;
}

bool matches(const CompanionPanelItem& item, CompanionTeamFilter filter) {
  switch (filter) {
    case CompanionTeamFilter::all: return true;
    // The active flag counts only after the invitation was accepted. A member who has not answered
    // is listed as pending and one who declined as rejected, whatever their active flag says.
    case CompanionTeamFilter::active: return item.accepted == true && item.active == true;
    case CompanionTeamFilter::inactive: return item.accepted == true && item.active == false;
    case CompanionTeamFilter::pending: return !item.accepted.has_value();
    case CompanionTeamFilter::rejected: return item.accepted == false;
  }
  return true;
}

bool matches(const CompanionPanelItem& item, CompanionCommentFilter filter) {
  // An answer made of blanks alone counts as no answer.
  const bool answered = !item.answer.trimmed().isEmpty();
  switch (filter) {
    case CompanionCommentFilter::all: return true;
    // Comments on reserves are kept out of the unanswered group even without an answer, yet appear
    // under answered when they have one.
    case CompanionCommentFilter::unanswered: return !item.isReserveComment && !answered;
    case CompanionCommentFilter::answered: return answered;
    case CompanionCommentFilter::positive: return item.rating >= 4;
    // The lower bound leaves out rating 0, the default of an item without a rating; such a comment
    // is neither positive nor critical.
    case CompanionCommentFilter::critical: return item.rating >= 1 && item.rating <= 3;
  }
  return true;
}

bool matchesCommentSearch(const CompanionPanelItem& item, const QString& text) {
  const QString q = text.trimmed();
  if (q.isEmpty()) return true;
  return item.title.contains(q) || item.subtitle.contains(q) || item.answer.contains(q) || item.detail.contains(q) || item.mobile.contains(q);
}

QList<CompanionServiceBox> serviceBoxes(const QList<CompanionPanelItem>& packages) {
  QList<CompanionServiceBox> boxes;
  for (const CompanionPanelItem& item : packages) {
    // Packages without a service get no box, so the counts of the boxes may add up to less than
    // the number of packages.
    if (item.serviceId < 1) continue;
    auto box = std::find_if(boxes.begin(), boxes.end(), [&](const CompanionServiceBox& b) { return b.serviceId == item.serviceId; });
    if (box == boxes.end()) {
      boxes.append({item.serviceId, item.detail, 1});
      continue;
    }
    // The later name replaces the earlier one while the box keeps its place. Packages of services
    // 5, 7 and 5 give box 5 with count 2, titled by the third package, then box 7 with count 1.
    box->title = item.detail;
    ++box->count;
  }
  return boxes;
}

QList<CompanionPanelItem> ofService(const QList<CompanionPanelItem>& packages, std::optional<int> serviceId) {
  // No id means no filtering, so packages without a service stay in. An id of 0 is different: it
  // selects just the packages whose serviceId is 0.
  if (!serviceId) return packages;
  QList<CompanionPanelItem> out;
  for (const CompanionPanelItem& item : packages)
    if (item.serviceId == *serviceId) out.append(item);
  return out;
}

QString singularNoun(CompanionModule module) {
  switch (module) {
    case CompanionModule::services: return QStringLiteral("خدمت");
    case CompanionModule::packages: return QStringLiteral("پکیج");
    case CompanionModule::team: return QStringLiteral("عضو");
    case CompanionModule::pansions: return QStringLiteral("پانسیون");
    // Reserves, comments and finance share the general word below.
    default: break;
  }
  return QStringLiteral("مورد");
}

// The same four modules have a noun of their own in singularNoun; a module added here needs one
// there too, or it is called by the general word.
bool supportsCrud(CompanionModule module) {
  return module == CompanionModule::services || module == CompanionModule::packages || module == CompanionModule::team ||
         module == CompanionModule::pansions;
}

}  // namespace brivel::companion_module
