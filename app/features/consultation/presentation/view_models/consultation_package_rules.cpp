/*
 * Holds the stateless rules that turn package groups into notes, status labels and form values.
 * The form functions build on each other: consultationPackageFormValues() fills a form from a
 * group, consultationPackagePrices() reads the prices back out of it,
 * consultationPackageContentChanged() compares the result with the group, and
 * consultationPackageNeedsReapproval() adds the approval conditions. The rules about review leave
 * companion owners out.
 */
#include "app/features/consultation/presentation/view_models/consultation_package_rules.h"

#include <QSet>

#include "app/core/utils/digits.h"

namespace brivel {

// Needs at least one pending group and none that customers can see: one pending beside one visible
// gives false, and so does an empty list.
bool consultationReviewNoteShown(ConsultationOwnerKind owner, bool loaded, const QList<ConsultationPackageGroup>& groups) {
  if (!loaded || owner == ConsultationOwnerKind::companion) return false;
  bool pending = false;
  for (const ConsultationPackageGroup& g : groups) {
    if (g.visibleToCustomer()) return false;
    pending = pending || g.pendingApproval();
  }
  return pending;
}

QString consultationSavedMessage(ConsultationOwnerKind owner, const std::optional<ConsultationPackageGroup>& edited,
                                 const QList<ConsultationPackageGroup>& fresh) {
  if (owner == ConsultationOwnerKind::companion) return kConsultationPackageSaved;
  if (!edited) {
    // The new package's ids are not known here, so one unapproved group among the fresh ones is
    // enough for the review text.
    for (const ConsultationPackageGroup& g : fresh)
      if (g.unapproved()) return kConsultationPackageSavedForReview;
    return kConsultationPackageSaved;
  }
  // `edited` is the group as it was before the save; only one that was fully approved then can
  // have been sent back to review.
  if (!edited->approvalKnown() || !edited->allApproved()) return kConsultationPackageSaved;
  QSet<qint64> ids;
  for (const ConsultationPackage& p : edited->members()) ids.insert(p.id);
  for (const ConsultationPackageGroup& g : fresh) {
    bool same = false;
    for (const ConsultationPackage& p : g.members()) same = same || ids.contains(p.id);
    // The first fresh group sharing an id decides, whatever its name is now: edited ids 4 and 7
    // match a group with 7 and 9. Without a match the plain saved text is used.
    if (same) return g.unapproved() ? kConsultationPackageResent : kConsultationPackageSaved;
  }
  return kConsultationPackageSaved;
}

ConsultationGroupStatus consultationGroupStatus(const ConsultationPackageGroup& group) {
  // The order decides: pending wins over active, and the third case is reached only by groups that
  // are not active.
  if (group.pendingApproval()) return {QStringLiteral("در انتظار تأیید بریول"), ConsultationGroupTone::pending};
  if (group.active()) return {QStringLiteral("فعال"), ConsultationGroupTone::active};
  if (group.approvalKnown() && group.unapproved()) return {QStringLiteral("غیرفعال · در انتظار تأیید"), ConsultationGroupTone::muted};
  return {QStringLiteral("غیرفعال"), ConsultationGroupTone::muted};
}

ConsultationPackageFormValues consultationPackageFormValues(const std::optional<ConsultationPackageGroup>& group) {
  ConsultationPackageFormValues form;
  // Each channel gets an entry first, so a new package starts with all of them off instead of
  // missing.
  for (ConsultationChannel c : kConsultationChannels) form.offered.insert(c, false);
  if (!group) return form;
  form.name = group->name;
  form.durationMinutes = group->durationMinutes;
  form.description = group->description();
  form.pictureId = group->pictureId();
  form.active = group->active();
  for (const ConsultationPackage& p : group->members()) {
    form.offered.insert(p.channel, true);
    // A price below 1 leaves the field without a text instead of showing 0.
    if (p.price >= 1) form.priceTexts.insert(p.channel, formatAmount(double(p.price)));
  }
  return form;
}

QMap<ConsultationChannel, qint64> consultationPackagePrices(const ConsultationPackageFormValues& form) {
  QMap<ConsultationChannel, qint64> prices;
  for (ConsultationChannel c : kConsultationChannels)
    if (form.offered.value(c)) prices.insert(c, parseAmount(form.priceTexts.value(c)).value_or(0));
  return prices;
}

// The sale switch is not among the compared fields, so changing form.active alone is no content
// change. A new package has nothing to compare with and gives false.
bool consultationPackageContentChanged(const std::optional<ConsultationPackageGroup>& group, const ConsultationPackageFormValues& form) {
  if (!group) return false;
  if (normalizeConsultationName(form.name) != group->name) return true;
  if (form.description.trimmed() != group->description().trimmed()) return true;
  // No picture and picture id 0 count as the same.
  if (form.pictureId.value_or(0) != group->pictureId().value_or(0)) return true;
  if (form.durationMinutes != group->durationMinutes) return true;
  const QMap<ConsultationChannel, qint64> prices = consultationPackagePrices(form);
  // Catches a removed channel, which the loop misses as it walks only the form's prices: stored A
  // and B against a form with just A at the same price would look equal.
  if (prices.size() != group->packages.size()) return true;
  for (auto it = prices.begin(); it != prices.end(); ++it) {
    const auto stored = group->packages.constFind(it.key());
    // With equal sizes a swapped channel shows up here: the form's C has no stored entry when the
    // group holds A and B.
    if (stored == group->packages.constEnd() || stored->price != it.value()) return true;
  }
  return false;
}

bool consultationPackageNeedsReapproval(ConsultationOwnerKind owner, const std::optional<ConsultationPackageGroup>& group,
                                        const ConsultationPackageFormValues& form) {
  return owner != ConsultationOwnerKind::companion && group && group->approvalKnown() && group->allApproved() &&
         consultationPackageContentChanged(group, form);
}

}  // namespace brivel
