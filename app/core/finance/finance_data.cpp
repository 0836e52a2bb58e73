/*
 * Decides whether a bank card may still be edited and defines the label set of each finance page.
 * Every set is built by labels(), which fixes the currency and the platform share flag and takes
 * the other texts as arguments. The showSettlement flag of a set later decides whether
 * financeFigures and breakdownBars add their settlement entries.
 */
#include "app/core/finance/finance_data.h"

#include <cstdlib>

namespace brivel {

bool FinanceBankCard::canEdit() const {
  // One missing or invalid date is enough to keep the card editable. Otherwise the gap counts
  // without its sign: 999 ms in either direction passes, 1000 ms does not.
  if (!createDate || !lastUpdateDate || !createDate->isValid() || !lastUpdateDate->isValid()) return true;
  // Microseconds are not kept by QDateTime: a millisecond difference under 1000 is under a second.
  return std::llabs(createDate->msecsTo(*lastUpdateDate)) < 1000;
}

namespace {

FinanceLabels labels(const char16_t* unit, const char16_t* list, const char16_t* party,
                     const char16_t* share = u"سهم بریول", bool settles = false) {
  return FinanceLabels{.platformShareLabel = QString::fromUtf16(share),
                       .hasPlatformShare = true,
                       .currency = QStringLiteral("تومان"),
                       .unitLabel = QString::fromUtf16(unit),
                       .listTitle = QString::fromUtf16(list),
                       .partyName = QString::fromUtf16(party),
                       .showSettlement = settles};
}

}  // namespace

// These are filled during static initialization, so a static object in another source file must
// not read them while it is being built.
const FinanceLabels FinanceLabels::seller = labels(u"سفارش", u"سفارش\u200cهای مالی", u"فروشگاه", u"کمیسیون بریول", true);
const FinanceLabels FinanceLabels::serviceCentre = labels(u"رزرو", u"رزروهای مالی", u"کلینیک یا نماینده", u"سهم بریول", true);
// From here on the defaults apply: the common share label and no settlement figures.
const FinanceLabels FinanceLabels::clinic = labels(u"رزرو", u"رزروهای کلینیک", u"کلینیک");
const FinanceLabels FinanceLabels::trainer = labels(u"رزرو", u"رزروهای مربی", u"مربی");
const FinanceLabels FinanceLabels::groomer = labels(u"رزرو", u"رزروهای آرایشگاه", u"آرایشگاه");
const FinanceLabels FinanceLabels::boarding = labels(u"رزرو پانسیون", u"رزروهای پانسیون", u"پانسیون");
const FinanceLabels FinanceLabels::school = labels(u"ثبت\u200cنام", u"ثبت\u200cنام\u200cهای مدرسه", u"مدرسه");
const FinanceLabels FinanceLabels::driverWallet = labels(u"سفر", u"سفرهای مالی", u"راننده");

}  // namespace brivel
