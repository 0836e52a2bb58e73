// What the boarding centres page and the centre details sheet say about a centre: the list's
// filters, the kinds a centre offers, the card's lines, badges and approval note, and the details'
// kind line, metrics, sections and pills. Pure functions over the record, shared by both.
#pragma once

#include <QList>
#include <QString>

#include <optional>

#include "app/features/companion/domain/companion_pansion_data.h"

namespace brivel {

enum class PansionFilter { all, active, pending, boarding, daycare, infectious, healthy };

const QList<PansionFilter>& pansionFilters();
QString pansionFilterLabel(PansionFilter filter);
bool pansionMatches(const PansionItem& item, PansionFilter filter);

bool pansionOffersBoarding(const PansionItem& item);
bool pansionOffersDaycare(const PansionItem& item);
bool pansionDaycareOnly(const PansionItem& item);

// The tone a text is drawn in; the widgets map it to the theme's colours.
enum class PansionTone { success, danger, warning, neutral, accent, muted };

struct PansionBadge {
  QString label;
  PansionTone tone = PansionTone::neutral;
  friend bool operator==(const PansionBadge&, const PansionBadge&) = default;
};

// --- The management card ---
QString pansionCardAddress(const PansionItem& item);
QString pansionCardMeta(const PansionItem& item);
// The kind badge, then the health badge when the centre offers boarding.
QList<PansionBadge> pansionCardBadges(const PansionItem& item);
// The note of a centre that is not approved (rejected: danger; pending: warning); none when approved.
std::optional<PansionBadge> pansionApprovalNote(const PansionItem& item);
QString pansionKindUnknownHint();

// --- The details sheet ---
QString pansionDetailsKindLine(const PansionItem& item);
struct PansionMetric {
  QString label;
  QString value;
  friend bool operator==(const PansionMetric&, const PansionMetric&) = default;
};
// Rate, opening hours, rating, reserves.
QList<PansionMetric> pansionDetailsMetrics(const PansionItem& item);
struct PansionSection {
  QString title;
  QString text;
  bool danger = false;
  friend bool operator==(const PansionSection&, const PansionSection&) = default;
};
// Address, description, rules, and the rejection reason of a rejected centre.
QList<PansionSection> pansionDetailsSections(const PansionItem& item);
QList<PansionBadge> pansionDetailsPills(const PansionItem& item);

}  // namespace brivel
