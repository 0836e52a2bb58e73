/*
 * Builds complete finance data sets from literals, with each date that is set worked out from the
 * caller's `now`. Small helpers fill one transaction, card or settlement, the scenario builders
 * collect these into a FinanceData, and financeSample picks a builder by name. financeSettling
 * sorts its rows and then sums them, so its totals follow from the rows, while financePlain writes
 * its totals out. generatedTransactions stands apart and derives its rows from the index and
 * `now`, without random values.
 */
#include "app/core/finance/samples/finance_samples.h"

#include <algorithm>

#include "app/core/utils/jalali.h"

namespace brivel::samples {
namespace {

QString s(const char16_t* text) { return QString::fromUtf16(text); }

// The provider gets what the site leaves, so the two shares add up to the total and the remainder
// may fall below zero: 150000 with a site share of 180000 gives -30000.
FinanceTransaction item(QString code, QString customer, QString description, std::optional<QDateTime> date,
                        double total, double site, bool settled) {
  FinanceTransaction t;
  t.code = std::move(code);
  t.customerName = std::move(customer);
  t.description = std::move(description);
  t.date = std::move(date);
  t.totalAmount = total;
  t.siteShare = site;
  t.providerShare = total - site;
  t.settled = settled;
  return t;
}

// The first day of the Jalali month holding `now`, at `time`.
QDateTime monthStart(const QDateTime& now, QTime time) {
  const JalaliDate today = toJalali(now.date());
  return QDateTime(fromJalali({today.year, today.month, 1}), time);
}

FinanceBankCard card(int id, const char16_t* number, const char16_t* sheba, const char16_t* holder, const char16_t* bank,
                     bool approved, QDateTime created, std::optional<QDateTime> updated, const char16_t* note = u"") {
  return FinanceBankCard{.id = id,
                         .cardNumber = s(number),
                         .shebaNumber = s(sheba),
                         .cardHolderName = s(holder),
                         .bankName = s(bank),
                         .approved = approved,
                         .createDate = created,
                         .lastUpdateDate = updated,
                         .adminDetail = s(note)};
}

FinanceSettlement settlement(int id, std::optional<QDateTime> date, double amount, const char16_t* tracking,
                             const char16_t* cardNumber, int items, const char16_t* bank, const char16_t* holder,
                             const char16_t* sheba) {
  return FinanceSettlement{.id = id,
                           .date = std::move(date),
                           .amount = amount,
                           .trackingCode = s(tracking),
                           .cardNumber = s(cardNumber),
                           .itemCount = items,
                           .bankName = s(bank),
                           .cardHolderName = s(holder),
                           .shebaNumber = s(sheba)};
}

}  // namespace

// Each bank's prefixes are one string, split by a Latin comma, an Arabic comma or blanks, so a
// reader has to accept all three. Bank 15 lists 5859 beside the longer 585983, and card 5 of
// financeSettling matches both. Bank 17 has the name of bank 11 with blanks around it, so the two
// are equal only after trimming.
QList<FinanceBankOption> financeSampleBanks() {
  return {
      {11, s(u"بانک ملت"), QStringLiteral("610433, 991975")},
      {12, s(u"بانک ملی ایران"), QStringLiteral("603799")},
      {13, s(u"بانک صادرات ایران"), QStringLiteral("603769")},
      {14, s(u"بانک پاسارگاد"), s(u"502229، 639347")},
      {15, s(u"بانک تجارت"), QStringLiteral("627353 5859 585983")},
      {16, s(u"بانک سامان"), QStringLiteral("621986")},
      {17, s(u" بانک ملت "), QStringLiteral("610434")},
  };
}

// `t` refers to the list inside `data`, and t.back() changes the row just added, so an extra has
// to follow its row directly and come before the sort.
FinanceData financeSettling(const QDateTime& now) {
  FinanceData data;
  QList<FinanceTransaction>& t = data.transactions;
  t << item(QStringLiteral("ORD-1054"), s(u"نگار احمدی"), s(u"غذای خشک گربه ۲ کیلویی"), now.addSecs(2 * 3600), 1250000, 125000, false);
  t.back().warning = s(u"این سفارش هنوز تحویل مشتری نشده است.");
  t << item(QStringLiteral("ORD-1053"), s(u"رضا کریمی"), s(u"قلاده و بند"), now.addSecs(-3 * 3600), 480000, 48000, false);
  t << item(QString(), s(u"سارا مرادی"), s(u"-۱۰٪ تخفیف فروشگاه"), now.addDays(-2), 320000, 32000, false);
  t.back().kindLabel = s(u"فروش حضوری");
  // 6 days and 23 hours truncate to 6 whole days, so a 7-day window keeps this row, while the next
  // one, exactly 7 days old, falls out.
  t << item(QStringLiteral("ORD-1051"), s(u"علی \"پت\" رضایی"), s(u"ظرف آب"), now.addDays(-6).addSecs(-23 * 3600), 210000, 21000, true);
  t << item(QStringLiteral("ORD-1050"), s(u"مریم صالحی"), s(u"اسباب بازی سگ"), now.addDays(-7), 560000, 56000, true);
  t.back().lines = {{s(u"هزینه ارسال"), 45000}, {s(u"تخفیف"), -20000}};
  // The leading = and @ are what a spreadsheet could take for a formula, so this row gives
  // ledgerCsv cells that need its apostrophe.
  t << item(QStringLiteral("=HYPERLINK(\"x\")"), QStringLiteral("@admin"), s(u"کد ساختگی برای آزمون"), now.addDays(-9), 150000, 15000, true);
  t << item(QStringLiteral("ORD-1048"), s(u"حسین نوری"), s(u"شامپو سگ"), now.addDays(-11), 390000, 39000, false);
  t.back().statusLabel = s(u"تحویل شده");
  // 00:30 on the first of the month, then 23:30 on the day before: one hour apart, yet in
  // different Jalali months. Their age depends on `now`, so only the sort below can find their
  // place in the list.
  t << item(QStringLiteral("ORD-1047"), s(u"الهام شریفی"), s(u"خاک گربه"), monthStart(now, QTime(0, 30)), 275000, 27500, true);
  t << item(QStringLiteral("ORD-1046"), s(u"پویا کاظمی"), s(u"تشویقی سگ"), monthStart(now, QTime(0, 30)).addSecs(-3600), 185000, 18500, true);
  t << item(QStringLiteral("ORD-1045"), s(u"فاطمه یزدانی"), s(u"قفس پرنده"), now.addDays(-24), 1980000, 198000, true);
  t.back().isPansion = true;
  t << item(QStringLiteral("ORD-1044"), s(u"امید رستمی"), s(u"غذای ماهی"), now.addDays(-31), 95000, 9500, true);
  t << item(QStringLiteral("ORD-1043"), s(u"زهرا حیدری"), s(u"برس مو"), now.addDays(-38), 140000, 14000, true);
  t << item(QStringLiteral("ORD-1042"), s(u"کامران فرهادی"), s(u"ویتامین سگ"), now.addDays(-45), 620000, 62000, true);
  t << item(QStringLiteral("ORD-1041"), s(u"نرگس امینی"), s(u"تخت گربه"), now.addDays(-52), 870000, 87000, true);
  t << item(QStringLiteral("ORD-1040"), s(u"بهرام جعفری"), s(u"آکواریوم کوچک"), now.addDays(-63), 2350000, 235000, true);
  t << item(QStringLiteral("ORD-1039"), s(u"لیلا عباسی"), s(u"غذای همستر"), now.addDays(-75), 120000, 12000, true);
  t << item(QStringLiteral("ORD-1038"), s(u"محمد قاسمی"), s(u"لباس سگ"), now.addDays(-88), 340000, 34000, true);
  t << item(QStringLiteral("ORD-1037"), s(u"شیما تهرانی"), s(u"ناخن گیر"), now.addDays(-96), 110000, 11000, true);
  t << item(QStringLiteral("ORD-1036"), s(u"آرش بهرامی"), s(u"حمل پرنده"), now.addDays(-120), 450000, 45000, true);
  t << item(QStringLiteral("ORD-1035"), s(u"یاسمن کرمانی"), s(u"سفارش بدون تاریخ"), std::nullopt, 230000, 23000, false);

  // Newest first, undated last, as the builders hand them over.
  std::stable_sort(t.begin(), t.end(), [](const FinanceTransaction& a, const FinanceTransaction& b) {
    // Two undated rows compare as equal, which keeps this a strict weak order, as std::stable_sort
    // requires. The test also keeps the next line from reading an empty optional.
    if (!a.date || !b.date) return a.date.has_value() && !b.date.has_value();
    return *a.date > *b.date;
  });
  // No time window applies here, so the future and undated rows count too. The five open rows give
  // 1125000 + 432000 + 288000 + 351000 + 207000 = 2403000 payable.
  for (const FinanceTransaction& x : std::as_const(t)) {
    data.totalIncome += x.totalAmount;
    data.siteShare += x.siteShare;
    (x.settled ? data.settledAmount : data.payableAmount) += x.providerShare;
  }
  data.itemCount = int(t.size());
  data.availableBalance = data.payableAmount;
  data.breakdown = {{s(u"هزینه ارسال دریافتی"), 385000}, {s(u"مرجوعی"), -120000}};

  const QDateTime created = now.addDays(-60);
  // Update times equal the creation time, follow it by 900 ms or two days, or are missing. Card 6
  // has no bank name and a number that fits no listed prefix; card 7 has a two-digit number and no
  // Sheba, so code that reads cards can't count on full lengths.
  data.bankCards = {
      card(1, u"6104337712345678", u"IR120120000000001234567890", u"نگار احمدی", u"بانک ملت", true, created, created),
      card(2, u"6219861098765432", u"IR450560000000009876543210", u"نگار احمدی", u"بانک سامان", false, created, created.addMSecs(900)),
      card(3, u"5022291122334455", u"IR780570000000001122334455", u"نگار احمدی", u"بانک پاسارگاد", false, created, std::nullopt,
           u"نام دارنده کارت با نام حساب یکی نیست."),
      card(4, u"6037991234500011", u"IR060170000000001234500011", u"نگار احمدی", u"بانک ملی ایران", true, created, created,
           u"شبا پس از اصلاح تأیید شد."),
      card(5, u"5859831200450078", u"IR320180000000001200450078", u"نگار احمدی", u"بانک تجارت", false, created, created.addDays(2)),
      card(6, u"6362141234567890", u"IR990620000000001234567890", u"نگار احمدی", u"", false, created, created),
      card(7, u"12", u"", u"", u"بانک سپه", false, created, created),
  };
  data.bankOptions = financeSampleBanks();

  // The ids fall but the dates don't follow them: 500 is newer than 501, and 498 has none.
  // Tracking code, card number, holder and Sheba are each blank somewhere.
  data.settlements = {
      settlement(501, now.addDays(-3), 4200000, u"TRX-88412093", u"6104337712345678", 12, u"بانک ملت", u"نگار احمدی",
                 u"IR120120000000001234567890"),
      settlement(500, now.addDays(-1), 1350000, u"", u"6219861098765432", 4, u"بانک سامان", u"", u""),
      settlement(498, std::nullopt, 990000, u"TRX-88400111", u"12", 3, u"کارت بانکی", u"نگار احمدی", u""),
      settlement(497, now.addDays(-20), 2750000, u"TRX-88398765", u"", 7, u"بانک ملت", u"نگار احمدی",
                 u"IR120120000000001234567890"),
      settlement(495, now.addDays(-34), 610000, u"TRX-88390020", u"6104337712345678", 2, u"بانک ملت", u"نگار احمدی", u""),
      settlement(490, now.addDays(-61), 3180000, u"TRX-88377777", u"6037991234500011", 9, u"بانک ملی ایران", u"نگار احمدی",
                 u"IR060170000000001234500011"),
  };
  return data;
}

// These totals aren't summed from the row, so a change to the visit has to be repeated in them.
// The settled, payable and available amounts keep their defaults.
FinanceData financePlain(const QDateTime& now) {
  FinanceData data;
  data.totalIncome = 150000;
  data.siteShare = 180000;
  data.itemCount = 1;
  FinanceTransaction visit = item(QStringLiteral("R-2201"), s(u"کیان مهدوی"), s(u"ویزیت عمومی"), now.addDays(-1), 150000, 180000, false);
  visit.kindLabel = s(u"ویزیت");
  visit.warning = s(u"هزینه دارو بیش از مبلغ رزرو بود.");
  data.transactions = {visit};
  const QDateTime created = now.addDays(-10);
  data.bankCards = {card(21, u"6037691234567890", u"IR550190000000001234567890", u"دکتر سمیرا نیک", u"بانک صادرات ایران", true,
                         created, created)};
  data.bankOptions = financeSampleBanks();
  for (int i = 0; i < 5; ++i)
    data.settlements << settlement(300 - i, now.addDays(-7 * (i + 1)), 800000 + 150000 * i, i == 1 ? u"" : u"TRX-77100", 
                                   u"6037691234567890", 3 + i, u"بانک صادرات ایران", u"دکتر سمیرا نیک", u"");
  return data;
}

FinanceData financeEmpty() { return {}; }

QStringList financeSampleNames() { return {QStringLiteral("settling"), QStringLiteral("plain"), QStringLiteral("empty")}; }

// The match is exact, case included. An unknown name gives std::nullopt, whereas "empty" gives a
// present FinanceData with default values.
std::optional<FinanceData> financeSample(const QString& name, const QDateTime& now) {
  if (name == QLatin1String("settling")) return financeSettling(now);
  if (name == QLatin1String("plain")) return financePlain(now);
  if (name == QLatin1String("empty")) return financeEmpty();
  return std::nullopt;
}

// There is no failure value here: "settling" and unknown names alike get the seller labels.
const FinanceLabels& financeSampleLabels(const QString& name) {
  if (name == QLatin1String("plain")) return FinanceLabels::clinic;
  if (name == QLatin1String("empty")) return FinanceLabels::serviceCentre;
  return FinanceLabels::seller;
}

QList<FinanceTransaction> generatedTransactions(int count, const QDateTime& now) {
  static const QStringList names{s(u"نگار احمدی"), s(u"رضا کریمی"), s(u"سارا مرادی"), s(u"حسین نوری"), s(u"مریم صالحی")};
  QList<FinanceTransaction> items;
  items.reserve(count);
  for (int i = 0; i < count; ++i) {
    // Spreads the totals from 100000 to below 1000000: i = 1 gives 107919, and i = 114 gives
    // 902766 % 900000 = 2766, so 102766.
    const double total = 100000 + (i * 7919) % 900000;
    // Rows lie 5 hours apart, so row 24 is 5 days old; qint64 keeps the seconds from overflowing
    // an int at large indices. Rows 0, 3, 6 and so on stay open, the others are settled.
    FinanceTransaction t = item(QStringLiteral("ORD-%1").arg(100000 - i), names[i % names.size()], s(u"سفارش آزمایشی"),
                                now.addSecs(-qint64(i) * 5 * 3600), total, total / 10, i % 3 != 0);
    if (i % 11 == 0) t.lines = {{s(u"هزینه ارسال"), 30000}};
    items.append(std::move(t));
  }
  return items;
}

}  // namespace brivel::samples
