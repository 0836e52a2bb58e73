/*
 * Turns one centre record into what the panel shows: filter matches, card lines, toned badges, and
 * the detail sheet's metrics, sections and pills. Each function works from its arguments alone, so
 * calls may come in any sequence and nothing is cached but the constant filter list. The kind of a
 * centre rests on three flags, and the two "offers" predicates near the top combine them; the
 * filters, price lines and health badges go through these predicates. Changing them therefore
 * changes the list and both views together.
 */
#include "app/features/companion/domain/pansion_centre_rules.h"

#include <QStringList>

#include "app/core/utils/digits.h"

namespace brivel {
namespace {

// Trims each part and drops the blank ones, so a missing province or city leaves no stray
// separator: {"", " A ", "B"} gives "A" and "B" joined once. When everything is blank the result
// is empty, which pansionDetailsSections relies on to show its fallback text.
QString joinNonBlank(const QStringList& parts, const QString& separator) {
  QStringList kept;
  for (const QString& part : parts)
    if (!part.trimmed().isEmpty()) kept.append(part.trimmed());
  return kept.join(separator);
}

}  // namespace

// The list is built on the first call and handed out by reference afterwards. A new enumerator
// must be added here by hand as well as to the label and match switches, or it will not be
// offered.
const QList<PansionFilter>& pansionFilters() {
  static const QList<PansionFilter> all{PansionFilter::all,     PansionFilter::active,     PansionFilter::pending, PansionFilter::boarding,
                                        PansionFilter::daycare, PansionFilter::infectious, PansionFilter::healthy};
  return all;
}

QString pansionFilterLabel(PansionFilter filter) {
  switch (filter) {
    case PansionFilter::all: return QStringLiteral("همه");
    case PansionFilter::active: return QStringLiteral("فعال");
    case PansionFilter::pending: return QStringLiteral("در انتظار تأیید");
    case PansionFilter::boarding: return QStringLiteral("اقامتی");
    case PansionFilter::daycare: return QStringLiteral("مهد");
    case PansionFilter::infectious: return QStringLiteral("عفونی");
    case PansionFilter::healthy: return QStringLiteral("عادی");
  }
  // Reached only for a value outside the enumerators. Leaving out a default case lets the compiler
  // warn when an enumerator has no label.
  return {};
}

// offersBoth outranks the other two flags. Without it isDaycare picks one kind, and kindUnknown
// turns both predicates off: isDaycare false with kindUnknown true offers neither, so such a
// centre matches neither the boarding nor the daycare filter.
bool pansionOffersBoarding(const PansionItem& item) { return item.offersBoth || (!item.isDaycare && !item.kindUnknown); }
bool pansionOffersDaycare(const PansionItem& item) { return item.offersBoth || (item.isDaycare && !item.kindUnknown); }
bool pansionDaycareOnly(const PansionItem& item) { return item.isDaycare && !item.offersBoth; }

// The filters overlap, so one centre can match several. Pending looks only at the approved flag,
// which means an unapproved centre whose approval() is rejected matches it too. Healthy is the
// plain negation of infectious and so takes in daycare centres as well.
bool pansionMatches(const PansionItem& item, PansionFilter filter) {
  switch (filter) {
    case PansionFilter::all: return true;
    case PansionFilter::active: return item.active;
    case PansionFilter::pending: return !item.approved;
    case PansionFilter::boarding: return pansionOffersBoarding(item);
    case PansionFilter::daycare: return pansionOffersDaycare(item);
    case PansionFilter::infectious: return item.isInfectious;
    case PansionFilter::healthy: return !item.isInfectious;
  }
  return false;
}

QString pansionCardAddress(const PansionItem& item) {
  // A stored address is shown alone; province and city stand in only when it is empty. The details
  // sheet differs and joins all three.
  if (!item.address.isEmpty()) return item.address;
  return joinNonBlank({item.stateName, item.cityName}, QStringLiteral("، "));
}

// A price appears only when the centre offers that kind and the amount is above zero, so an unset
// price is left out instead of reading as free. A centre offering both, with a night price, an
// hour price of 0 and 2 reserves, gets two parts: the night price and the reserve count.
QString pansionCardMeta(const PansionItem& item) {
  QStringList parts;
  if (pansionOffersBoarding(item) && item.pansionPrice > 0) parts.append(formatPersianNumber(item.pansionPrice) + QStringLiteral(" تومان هر شب"));
  if (pansionOffersDaycare(item) && item.schoolPrice > 0) parts.append(formatPersianNumber(item.schoolPrice) + QStringLiteral(" تومان هر ساعت"));
  if (item.reserveCount > 0) parts.append(QString::number(item.reserveCount) + QStringLiteral(" رزرو فعال"));
  return parts.join(QStringLiteral(" · "));
}

QList<PansionBadge> pansionCardBadges(const PansionItem& item) {
  QList<PansionBadge> out;
  const QString kind = item.offersBoth ? QStringLiteral("اقامتی و مهد") : item.isDaycare ? QStringLiteral("مهد / روزانه") : QStringLiteral("اقامتی");
  out.append({kind, PansionTone::accent});
  // Daycare centres and centres of unknown kind stop at the kind badge, so the list holds one or
  // two entries.
  if (pansionOffersBoarding(item))
    out.append(item.isInfectious ? PansionBadge{QStringLiteral("عفونی"), PansionTone::danger} : PansionBadge{QStringLiteral("عادی"), PansionTone::neutral});
  return out;
}

std::optional<PansionBadge> pansionApprovalNote(const PansionItem& item) {
  // The approved flag is tested before approval(), so a leftover approvalValue on an approved
  // centre is not shown as a rejection reason.
  if (item.approved) return std::nullopt;
  if (item.approval() == PansionApproval::rejected)
    return PansionBadge{QStringLiteral("رد شد: ") + item.approvalValue + QStringLiteral(" — پس از اصلاح، دوباره ویرایش و ارسال کنید."), PansionTone::danger};
  return PansionBadge{QStringLiteral("در انتظار بررسی مدیر بریول؛ تا تأیید، پانسیون فعال نمی\u200cشود."), PansionTone::warning};
}

QString pansionKindUnknownHint() {
  return QStringLiteral("نوع این مرکز (اقامتی یا مهد) ثبت نشده و تا انتخاب آن قابل رزرو نیست؛ از «ویرایش پانسیون» نوع را انتخاب و ذخیره کنید.");
}

QString pansionDetailsKindLine(const PansionItem& item) {
  QString line = item.offersBoth ? QStringLiteral("پانسیون و مهد پت") : item.isDaycare ? QStringLiteral("مهد و نگهداری روزانه") : QStringLiteral("پانسیون اقامتی");
  if (pansionOffersBoarding(item)) line += QStringLiteral(" · ") + (item.isInfectious ? QStringLiteral("عفونی (ایزوله)") : QStringLiteral("عادی"));
  return line;
}

QList<PansionMetric> pansionDetailsMetrics(const PansionItem& item) {
  const auto amount = [](double v) { return formatPersianNumber(v); };
  PansionMetric rate;
  // offersBoth has to be tested before isDaycare, since a centre offering both may carry either
  // value there. Unlike the card, a price of zero is still printed here, because the metric keeps
  // its place.
  if (item.offersBoth) {
    rate = {QStringLiteral("تعرفه شبانه / ساعتی"), amount(item.pansionPrice) + QStringLiteral(" / ") + amount(item.schoolPrice) + QStringLiteral(" تومان")};
  } else if (item.isDaycare) {
    rate = {QStringLiteral("تعرفه ساعتی"), amount(item.schoolPrice) + QStringLiteral(" تومان")};
  } else {
    rate = {QStringLiteral("تعرفه شبانه"), amount(item.pansionPrice) + QStringLiteral(" تومان")};
  }
  const QString rating = pansionRatingText(item.rateAvg);
  // The digits are converted after the two hours are joined, so one pass covers both.
  return {rate,
          {QStringLiteral("ساعات پذیرش"), toPersianDigits(item.openHour + QStringLiteral(" تا ") + item.closeHour)},
          {QStringLiteral("امتیاز کاربران"), rating},
          {QStringLiteral("رزروهای فعال"), toPersianDigits(QString::number(item.reserveCount)) + QStringLiteral(" رزرو")}};
}

QList<PansionSection> pansionDetailsSections(const PansionItem& item) {
  // Blankness is judged on the trimmed text, but the text itself is returned untrimmed, keeping
  // its own line breaks. The fallbacks are plain char literals decoded by fromUtf8, so the source
  // must stay UTF-8.
  const auto orElse = [](const QString& text, const char* fallback) { return text.trimmed().isEmpty() ? QString::fromUtf8(fallback) : text; };
  QList<PansionSection> out{
      {QStringLiteral("موقعیت و نشانی"), orElse(joinNonBlank({item.stateName, item.cityName, item.address}, QStringLiteral("، ")), "نشانی این مرکز ثبت نشده است.")},
      {QStringLiteral("توضیحات و امکانات"), orElse(item.description, "توضیحی برای این مرکز ثبت نشده است.")},
      {QStringLiteral("قوانین و شرایط پذیرش"), orElse(item.regulations, "قوانین پذیرش هنوز ثبت نشده است.")},
  };
  // The trailing true sets the section's danger flag; the other sections keep the default false.
  if (item.approval() == PansionApproval::rejected) out.append({QStringLiteral("علت رد توسط مدیر"), item.approvalValue, true});
  return out;
}

QList<PansionBadge> pansionDetailsPills(const PansionItem& item) {
  QList<PansionBadge> out;
  out.append(item.active ? PansionBadge{QStringLiteral("فعال"), PansionTone::success} : PansionBadge{QStringLiteral("غیرفعال"), PansionTone::danger});
  // approval() decides this pill, not the approved flag that pansionApprovalNote tests first.
  switch (item.approval()) {
    case PansionApproval::approved: out.append({QStringLiteral("تأیید شده"), PansionTone::success}); break;
    case PansionApproval::rejected: out.append({QStringLiteral("رد شده"), PansionTone::danger}); break;
    case PansionApproval::pending: out.append({QStringLiteral("در انتظار بررسی"), PansionTone::warning}); break;
  }
  // The health pill is added for daycare centres too, unlike on the card.
  out.append(item.isInfectious ? PansionBadge{QStringLiteral("عفونی"), PansionTone::danger} : PansionBadge{QStringLiteral("عادی"), PansionTone::neutral});
  out.append(item.showToSite ? PansionBadge{QStringLiteral("قابل نمایش عمومی"), PansionTone::accent}
                             : PansionBadge{QStringLiteral("پنهان از کاربران"), PansionTone::neutral});
  if (item.suggested) out.append({QStringLiteral("پیشنهاد ویژه"), PansionTone::warning});
  return out;
}

}  // namespace brivel
