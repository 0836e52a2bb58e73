// The module page's filters, the comment search and the chip and box counts, as pure functions
// over the page's items.
#pragma once

#include <QList>
#include <QString>

#include "app/features/companion/domain/companion_panel_data.h"

namespace brivel {

enum class CompanionPackageFilter { all, active, inactive, prepaid, noPrepayment };
enum class CompanionTeamFilter { all, active, inactive, pending, rejected };
enum class CompanionCommentFilter { all, unanswered, answered, positive, critical };

// One filter box of the packages page: a service and its packages.
struct CompanionServiceBox {
  int serviceId = 0;
  QString title;  // the service's name as its last package gives it
  int count = 0;
  friend bool operator==(const CompanionServiceBox&, const CompanionServiceBox&) = default;
};

namespace companion_module {

QList<CompanionPackageFilter> packageFilters();
QList<CompanionTeamFilter> teamFilters();
QList<CompanionCommentFilter> commentFilters();
QString filterLabel(CompanionPackageFilter filter);
QString filterLabel(CompanionTeamFilter filter);
QString filterLabel(CompanionCommentFilter filter);

bool matches(const CompanionPanelItem& item, CompanionPackageFilter filter);
bool matches(const CompanionPanelItem& item, CompanionTeamFilter filter);
bool matches(const CompanionPanelItem& item, CompanionCommentFilter filter);
// The trimmed text in the author, text, answer, place or mobile (case-sensitive); blank: all.
bool matchesCommentSearch(const CompanionPanelItem& item, const QString& text);

template <typename Filter>
int countOf(const QList<CompanionPanelItem>& items, Filter filter) {
  int n = 0;
  for (const CompanionPanelItem& item : items) n += matches(item, filter) ? 1 : 0;
  return n;
}

// Boxes of the services (id 1 or more) in the order they first appear; none when no package has one.
QList<CompanionServiceBox> serviceBoxes(const QList<CompanionPanelItem>& packages);
// The packages of a service; all of them without one.
QList<CompanionPanelItem> ofService(const QList<CompanionPanelItem>& packages, std::optional<int> serviceId);

// "خدمت", "پکیج", "عضو", "پانسیون", else "مورد".
QString singularNoun(CompanionModule module);
bool supportsCrud(CompanionModule module);

}  // namespace companion_module
}  // namespace brivel
