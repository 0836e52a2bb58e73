// The completion form's rules without widgets: the amounts it derives, the checks before a
// submit (as a table), package removal, restore and re-pick, the stay days, and every branch of
// moving an invoice review into the form.
#include "app/core/reserves/presentation/completion/reserve_complete_form_model.h"

#include <gtest/gtest.h>

#include <functional>

#include "tests/core/utils/qt_print.h"

namespace brivel {
namespace {

// Builds one row with the two fields most tests leave alone defaulted: no online share and no
// unavailable reason. The name is made from the id, so a row can be told from another by its id
// alone.
ReserveCompletionPackage formPackage(qint64 id, qint64 price, qint64 online = 0, QString reason = {}) {
  ReserveCompletionPackage p;
  p.id = id;
  p.name = QStringLiteral("پکیج ") + QString::number(id);
  p.price = price;
  p.onlineAmount = online;
  p.unavailableReason = std::move(reason);
  return p;
}

// The amounts fit together: package 1 (300,000) is wholly paid online and package 2 (150,000) not
// at all, so 450,000 less 300,000 leaves 150,000 to collect. Passing other totals does not change
// the package list. A test that removes packages after changing the total has to set matching
// packages itself, or its sums will not add up.
ReserveCompleteFormInputs clinicInputs(qint64 total = 450000, qint64 online = 300000) {
  ReserveCompleteFormInputs in;
  in.total = total;
  in.onlinePaid = online;
  in.debtBasePrice = total;
  in.kind = ReserveKind::clinic;
  in.packages = QList<ReserveCompletionPackage>{formPackage(1, 300000, 300000), formPackage(2, 150000)};
  in.canPick = true;
  return in;
}

// Gives the refusal text, or an empty string when the model accepts the form. The table below
// relies on this: an empty expected message compares equal to a successful validation.
QString refusal(const ReserveCompleteFormModel& model) {
  const auto result = model.validate();
  return std::holds_alternative<QString>(result) ? std::get<QString>(result) : QString();
}

// The counterpart of refusal for forms that must pass. It returns a value, so it cannot use an
// ASSERT macro. On a refusal it records the failure with the message and hands back an input with
// -1 amounts, so the caller's comparisons fail too instead of std::get throwing.
ReserveCompleteInput accepted(const ReserveCompleteFormModel& model) {
  const auto result = model.validate();
  EXPECT_TRUE(std::holds_alternative<ReserveCompleteInput>(result)) << refusal(model).toStdString();
  return std::holds_alternative<ReserveCompleteInput>(result) ? std::get<ReserveCompleteInput>(result) : ReserveCompleteInput(-1, -1, false);
}

// The received field starts at the final amount less the online payment: 450,000 - 300,000 =
// 150,000.
TEST(ReserveCompleteFormModel, StartValuesFollowWhatWasPaidOnline) {
  const ReserveCompleteFormModel partly(clinicInputs());
  EXPECT_EQ(partly.fields().finalText, QStringLiteral("450,000"));
  EXPECT_EQ(partly.fields().receivedText, QStringLiteral("150,000"));
  EXPECT_EQ(partly.dueAtVenue(), 150000);

  // Paid in full online: nothing to collect, and the body says so.
  const ReserveCompleteFormModel full(clinicInputs(300000, 300000));
  // With nothing due the field starts empty instead of showing 0. The submit still has to turn
  // that empty field into a received amount of 0 without marking a debt.
  EXPECT_EQ(full.fields().receivedText, QString());
  EXPECT_EQ(full.dueAtVenue(), 0);
  const ReserveCompleteInput input = accepted(full);
  EXPECT_EQ(input.receivedAtVenue(), 0);
  EXPECT_FALSE(input.notReceived());
}

// One row of the table: build the inputs, edit the model the way a user would, then compare the
// outcome. The inputs come from a function, so each row gets fresh ones and no edit leaks into the
// next row.
struct CheckCase {
  const char* name;
  std::function<ReserveCompleteFormInputs()> inputs;
  std::function<void(ReserveCompleteFormModel&)> edit;
  QString message;  // empty: the submit goes through
  // Defaults to null so that refused rows can leave it out; the loop tests it before calling.
  std::function<void(const ReserveCompleteInput&)> expect = nullptr;
};

TEST(ReserveCompleteFormModel, ChecksBeforeSubmit) {
  const QString kMinimum = QStringLiteral("حداقل یک پکیج اصلی باید باقی بماند؛ برای جایگزینی ابتدا پکیج جدید انتخاب کنید.");
  // A missing reason and an overlong one are refused with the same text, so two rows share it.
  const QString kReason = QStringLiteral("علت برداشتن پکیج را بنویسید (حداکثر ۱۰۰۰ کاراکتر).");
  const CheckCase cases[] = {
      {"untouched received field means everything was collected", [] { return clinicInputs(); }, [](auto&) {}, {},
       [](const ReserveCompleteInput& in) {
         // Nobody typed in the received field, so its derived value of 150,000 is what gets
         // submitted, and an untouched package list yields an empty change set.
         EXPECT_EQ(in.finalAmount(), 450000);
         EXPECT_EQ(in.receivedAtVenue(), 150000);
         EXPECT_FALSE(in.notReceived());
         EXPECT_TRUE(in.packageChanges().isEmpty());
       }},
      {"an empty final amount", [] { return clinicInputs(); }, [](auto& m) { m.editFinal(QString()); },
       QStringLiteral("مبلغ نهایی بین صفر و ۱٬۰۰۰٬۰۰۰٬۰۰۰٬۰۰۰٬۰۰۰ تومان وارد شود.")},
      {"a final amount above the ceiling", [] { return clinicInputs(); }, [](auto& m) { m.editFinal(QStringLiteral("1000000000000000001")); },
       QStringLiteral("مبلغ نهایی بین صفر و ۱٬۰۰۰٬۰۰۰٬۰۰۰٬۰۰۰٬۰۰۰ تومان وارد شود.")},
      {"paid online more than the price", [] { return clinicInputs(200000, 300000); }, [](auto&) {},
       QStringLiteral("مبلغ نهایی نمی\u200cتواند کمتر از مبلغی باشد که مشتری آنلاین پرداخت کرده است (300,000 تومان).")},
      {"removing the only package of a clinic reserve",
       [] {
         // The list is cut down to one package and the total to match it, so that removing id 2
         // leaves a clinic reserve with none.
         auto in = clinicInputs(150000, 0);
         in.packages = QList<ReserveCompletionPackage>{formPackage(2, 150000)};
         return in;
       },
       [](auto& m) {
         m.removePackage(2);
         // A valid reason is given so that the refusal can come from the minimum-package check and
         // not from the reason check.
         m.fields().removalReasonText = QStringLiteral("انجام نشد");
       },
       kMinimum},
      {"a boarding reserve may remove every extra service",
       [] {
         // The same single-package setup as the row before, with a different kind. The rule about
         // keeping one package does not apply to this kind, so an emptied list is accepted.
         auto in = clinicInputs(150000, 0);
         in.kind = ReserveKind::pansion;
         in.packages = QList<ReserveCompletionPackage>{formPackage(2, 50000)};
         return in;
       },
       [](auto& m) {
         m.removePackage(2);
         // The spaces around the reason are deliberate input: the expected value further down has
         // none, so the model must trim before it sends.
         m.fields().removalReasonText = QStringLiteral("  درخواست نشد  ");
       },
       {},
       [](const ReserveCompleteInput& in) {
         EXPECT_EQ(in.packageChanges().removePackageIds(), QList<qint64>{2});
         EXPECT_EQ(in.packageChanges().removalReason(), QStringLiteral("درخواست نشد"));
       }},
      {"a removal without a reason", [] { return clinicInputs(); }, [](auto& m) { m.removePackage(2); }, kReason},
      {"a reason longer than 1000", [] { return clinicInputs(); },
       [](auto& m) {
         // The reason is checked just when something is removed, so the removal has to be there
         // for the length to matter. 1001 characters is one past the limit.
         m.removePackage(2);
         m.fields().removalReasonText = QString(1001, QLatin1Char('a'));
       },
       kReason},
      {"a reason typed with nothing removed is neither checked nor sent", [] { return clinicInputs(); },
       [](auto& m) { m.fields().removalReasonText = QString(2000, QLatin1Char('a')); }, {},
       [](const ReserveCompleteInput& in) { EXPECT_FALSE(in.toJson().contains(QStringLiteral("packageChanges"))); }},
      {"switch on and nothing typed: the whole rest is debt", [] { return clinicInputs(); }, [](auto& m) { m.setNotReceived(true); }, {},
       [](const ReserveCompleteInput& in) {
         // The switch changes what an untouched field means. Without it the same form submits
         // 150,000 as received; with it the amount is 0 and the whole 150,000 is owed. That equals
         // the ceiling, 450,000 - 300,000, so it still passes.
         EXPECT_EQ(in.receivedAtVenue(), 0);
         EXPECT_TRUE(in.notReceived());
       }},
      {"a debt above the reserve price less the online payment",
       [] {
         auto in = clinicInputs();
         // The ceiling on debt follows this price and not the final amount: 400,000 - 300,000 =
         // 100,000, while the switch leaves 150,000 owed.
         in.debtBasePrice = 400000;  // at most 100,000 may stay owed
         return in;
       },
       [](auto& m) { m.setNotReceived(true); },
       QStringLiteral("بدهی مشتری نمی\u200cتواند بیشتر از 100,000 تومان (قیمت رزرو منهای پرداخت آنلاین) باشد. مبلغ دریافتی در محل را بیشتر کنید یا مبلغ نهایی را کم کنید.")},
      {"received more than is due", [] { return clinicInputs(); }, [](auto& m) { m.editReceived(QStringLiteral("150,001")); },
       QStringLiteral("مبلغ دریافتی باید بین صفر و 150,000 تومان (مبلغ نهایی منهای پرداخت آنلاین) باشد.")},
      {"a note longer than 500", [] { return clinicInputs(); }, [](auto& m) { m.fields().noteText = QString(501, QLatin1Char('n')); },
       QStringLiteral("توضیحات حداکثر ۵۰۰ کاراکتر است.")},
      {"more than 100 additions",
       [] {
         auto in = clinicInputs();
         // The kind matters here. Coach and groomer forms stop at five packages when picking, so
         // 101 picks would be turned down there and never reach the submit check.
         in.kind = ReserveKind::clinic;
         return in;
       },
       [](auto& m) {
         QList<ReserveCompletionPackage> many;
         // Ids 1000 to 1100 are all different, because picks sharing an id collapse into one. The
         // result is 101 additions, one over the limit.
         for (int i = 0; i < 101; ++i) many.append(formPackage(1000 + i, 1));
         m.addPicked(many);
       },
       QStringLiteral("در یک تکمیل حداکثر ۱۰۰ افزودن و ۱۰۰ حذف پکیج مجاز است.")},
      {"an invoice amount that replaced the final amount leaves its remainder to collect", [] { return clinicInputs(); },
       [](auto& m) { m.applyAnalysis({}, true, 500000.0); },
       {},
       [](const ReserveCompleteInput& in) {
         // The received field was not touched, so it follows the new final amount: 500,000 -
         // 300,000 = 200,000 instead of the earlier 150,000.
         EXPECT_EQ(in.finalAmount(), 500000);
         EXPECT_EQ(in.receivedAtVenue(), 200000);
       }},
      {"and a typed 0 then counts", [] { return clinicInputs(); },
       [](auto& m) {
         // The order counts. Taking the invoice amount refills the received field, so the 0 has to
         // be typed afterwards to be the value that is submitted.
         m.applyAnalysis({}, true, 500000.0);
         m.editReceived(QStringLiteral("0"));
       },
       {},
       [](const ReserveCompleteInput& in) {
         EXPECT_EQ(in.finalAmount(), 500000);
         EXPECT_EQ(in.receivedAtVenue(), 0);
       }},
  };
  for (const CheckCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row gets its own model, so packages removed or amounts typed in one row cannot affect
    // another.
    ReserveCompleteFormModel model(c.inputs());
    c.edit(model);
    // This one comparison covers both outcomes, since refusal gives an empty string for an
    // accepted form and rows meant to pass have an empty message.
    EXPECT_EQ(refusal(model), c.message);
    if (c.message.isEmpty() && c.expect) c.expect(accepted(model));
  }
}

// Follows one model through a chain of changes, so each expected amount depends on the steps
// before it. Until the final amount is typed it moves with the packages; after that it holds still
// until recomputeFinal is called.
TEST(ReserveCompleteFormModel, PackageChangesMoveTheFinalAmountUntilItIsTypedByHand) {
  ReserveCompleteFormModel model(clinicInputs());
  // Removing a package bought with an online share lowers what counts as paid online.
  model.removePackage(1);
  // 450,000 - 300,000. The package's online share of 300,000 goes with it, which brings the online
  // amount to 0.
  EXPECT_EQ(model.fields().finalText, QStringLiteral("150,000"));
  EXPECT_EQ(model.online(), 0);
  EXPECT_EQ(model.fields().removedIds, QList<qint64>{1});

  model.restorePackage(1);
  EXPECT_EQ(model.fields().finalText, QStringLiteral("450,000"));
  EXPECT_TRUE(model.fields().removedIds.isEmpty());
  // The model keeps a second list of removals beside removedIds, and a restore has to clear the id
  // from both.
  EXPECT_TRUE(model.fields().userRemovedIds.isEmpty());

  // Added and then removed again: in neither list.
  model.addPicked({formPackage(7, 70000)});
  EXPECT_EQ(model.fields().finalText, QStringLiteral("520,000"));
  // The reserve never held package 7, so taking it out again must leave no trace: an id in
  // removedIds would ask for the removal of something that is not there.
  model.removePackage(7);
  EXPECT_TRUE(model.fields().added.isEmpty());
  EXPECT_TRUE(model.fields().removedIds.isEmpty());
  EXPECT_EQ(model.fields().finalText, QStringLiteral("450,000"));

  // Re-picking a removed own package restores it instead of adding a copy.
  model.removePackage(2);
  // The pick has the id of a removed package but another price. Matching goes by id, so the
  // different price does not make it a new package and the list still holds two.
  model.addPicked({formPackage(2, 999999)});
  EXPECT_TRUE(model.fields().added.isEmpty());
  EXPECT_TRUE(model.fields().removedIds.isEmpty());
  EXPECT_EQ(model.packages().size(), 2);

  // A hand-typed final amount stays through package changes, until the automatic total.
  model.editFinal(QStringLiteral("400,000"));
  model.addPicked({formPackage(8, 10000)});
  EXPECT_EQ(model.fields().finalText, QStringLiteral("400,000"));
  // Asking for the automatic total drops the typed 400,000 and counts the package added meanwhile:
  // 450,000 + 10,000 = 460,000.
  model.recomputeFinal();
  EXPECT_EQ(model.fields().finalText, QStringLiteral("460,000"));
}

// Regression: the stay days and the package changes each dropped the other out of the final amount.
TEST(ReserveCompleteFormModel, StayDaysAndPackageChangesMakeOneFinalAmount) {
  ReserveCompleteFormInputs in = clinicInputs(250000, 0);
  in.kind = ReserveKind::coach;
  // The sums below work out as a fixed 100,000 plus 50,000 a day. Three days give 250,000, which
  // is the total set above, so the starting form is consistent.
  in.boarding = ReserveBoardingStay{100000, 50000, 3};
  in.packages = QList<ReserveCompletionPackage>{formPackage(1, 250000)};
  ReserveCompleteFormModel model(in);
  EXPECT_EQ(model.fields().daysText, QStringLiteral("3"));

  // 100,000 + 5 × 50,000 = 350,000. Both the days and the package changes must go into each
  // recalculation, whichever of them was edited last.
  model.editDays(QStringLiteral("5"));
  EXPECT_EQ(model.fields().finalText, QStringLiteral("350,000"));
  model.addPicked({formPackage(2, 120000)});
  EXPECT_EQ(model.fields().finalText, QStringLiteral("470,000"));  // the typed days stay in
  model.editDays(QStringLiteral("4"));
  // 100,000 + 4 × 50,000 + 120,000 = 420,000. Removing the added package next takes off its
  // 120,000 and keeps the four days.
  EXPECT_EQ(model.fields().finalText, QStringLiteral("420,000"));  // the added package stays in
  model.removePackage(2);
  EXPECT_EQ(model.fields().finalText, QStringLiteral("300,000"));
  // Days cleared: the reserve's price again.
  model.editDays(QString());
  model.recomputeFinal();
  EXPECT_EQ(model.fields().finalText, QStringLiteral("250,000"));
}

// The cap counts the reserve's own packages together with the picked ones, and a pick that goes
// over it is refused as a whole: three own and three new make six, so none of the three is added.
TEST(ReserveCompleteFormModel, TrainerAndGroomerFormsHoldAtMostFivePackages) {
  for (const ReserveKind kind : {ReserveKind::coach, ReserveKind::groomer}) {
    ReserveCompleteFormInputs in = clinicInputs(300000, 0);
    in.kind = kind;
    in.packages = QList<ReserveCompletionPackage>{formPackage(1, 100000), formPackage(2, 100000), formPackage(3, 100000)};
    ReserveCompleteFormModel model(in);
    EXPECT_FALSE(model.addPicked({formPackage(4, 1), formPackage(5, 1), formPackage(6, 1)}));
    EXPECT_EQ(model.fields().error, QStringLiteral("حداکثر ۵ پکیج قابل انتخاب است."));
    EXPECT_TRUE(model.fields().added.isEmpty());
    // Three entries but two different ids. Duplicates must be merged before counting, since 3 + 2
    // just fits the cap of five while 3 + 3 would not.
    EXPECT_TRUE(model.addPicked({formPackage(4, 1), formPackage(5, 1), formPackage(4, 2)}));
    ASSERT_EQ(model.fields().added.size(), 2);
    EXPECT_EQ(model.fields().added[0].price, 2);  // one per id: its first place, its last data
  }
}

// Builds an invoice row as a reviewer would leave it: accepted unless told otherwise, with a
// package id that may be missing. Candidates and the restore mark are set by the tests that need
// them.
ReserveInvoiceSuggestion suggestion(QString name, std::optional<qint64> packageId, bool accepted = true) {
  ReserveInvoiceSuggestion s;
  s.name = std::move(name);
  s.packageId = packageId;
  s.accepted = accepted;
  return s;
}

// Checks analysisPackages, which turns accepted invoice rows into a list of packages to move in or
// gives a refusal text naming the row at fault. Applying that list is a separate step, covered by
// the next test.
TEST(ReserveCompleteFormModel, MovingAnInvoiceReviewIntoTheForm) {
  ReserveCompleteFormInputs in = clinicInputs();
  // Package 30 can be used. Package 31 is listed too but has an unavailable reason, and being
  // listed is not enough for it to be accepted.
  in.catalog = std::make_shared<QList<ReserveCompletionPackage>>(
      QList<ReserveCompletionPackage>{formPackage(30, 30000), formPackage(31, 31000, 0, QStringLiteral("غیرفعال"))});
  // A groomer form brings the cap of five into play. The reserve's own packages 1 and 2 already
  // take two of the places.
  in.kind = ReserveKind::groomer;

  struct Case {
    const char* name;
    std::function<void(ReserveCompleteFormModel&)> before;
    QList<ReserveInvoiceSuggestion> rows;
    QString refusal;
    QList<qint64> packages;  // the ids moved in, in order
  };
  // Id 40 is not in the catalogue, so the package has to be built from the row's own candidate.
  // The tariff has a fraction on purpose, because package prices are whole numbers.
  ReserveInvoiceSuggestion fromCandidate = suggestion(QStringLiteral("نامزد"), 40);
  fromCandidate.candidates = {ReserveInvoiceCandidate{40, QStringLiteral("پکیج نامزد"), QStringLiteral("خدمت"), 40400.4}};
  // Neither the catalogue nor the candidate gives a price for id 41, so the row has to be refused
  // instead of coming in at 0.
  ReserveInvoiceSuggestion candidateWithoutTariff = suggestion(QStringLiteral("بی تعرفه"), 41);
  candidateWithoutTariff.candidates = {ReserveInvoiceCandidate{41, QStringLiteral("پکیج"), QString(), std::nullopt}};
  ReserveInvoiceSuggestion restored = suggestion(QStringLiteral("بازگشتی"), 2);
  // Marks the user's explicit consent to bring back a package they had removed. Without the mark,
  // the same row for package 2 is refused.
  restored.restore = true;
  // In the last row the form holds its own two packages and 50 and 51, which makes four. Rows 30
  // and 40 would bring it to six, so the review is refused although each row is valid alone.
  const Case cases[] = {
      {"rows not accepted or without a package are passed over", nullptr,
       {suggestion(QStringLiteral("رد"), 30, false), suggestion(QStringLiteral("بی پکیج"), std::nullopt)}, {}, {}},
      {"a package already in the form is skipped, the catalogue gives the rest", nullptr,
       {suggestion(QStringLiteral("در فرم"), 1), suggestion(QStringLiteral("کاتالوگ"), 30), suggestion(QStringLiteral("تکرار"), 30)}, {}, {30}},
      {"a candidate with a tariff becomes a package", nullptr, {fromCandidate}, {}, {40}},
      {"a candidate without a tariff is no package", nullptr, {candidateWithoutTariff},
       QStringLiteral("پکیج «بی تعرفه» در کاتالوگ معتبر مرکز موجود نیست؛ تطبیق ردیف را بررسی کنید."), {}},
      {"an unavailable catalogue package is refused", nullptr, {suggestion(QStringLiteral("غیرفعال"), 31)},
       QStringLiteral("پکیج «غیرفعال» در کاتالوگ معتبر مرکز موجود نیست؛ تطبیق ردیف را بررسی کنید."), {}},
      {"a package the user removed needs the explicit restore", [](auto& m) { m.removePackage(2); },
       {suggestion(QStringLiteral("برداشته"), 2)},
       QStringLiteral("پکیج «برداشته» را قبلاً برداشته\u200cاید؛ بازگردانی را صریحاً تأیید یا پیشنهاد را رد کنید."), {}},
      {"with the restore it comes back from the reserve's own rows", [](auto& m) { m.removePackage(2); }, {restored}, {}, {2}},
      {"more than five packages for a groomer", [](auto& m) { m.addPicked({formPackage(50, 1), formPackage(51, 1)}); },
       {suggestion(QStringLiteral("الف"), 30), fromCandidate},
       QStringLiteral("تعداد پکیج\u200cهای پذیرفته\u200cشده از سقف ۵ بیشتر است؛ انتخاب\u200cها را بازبینی کنید."), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReserveCompleteFormModel model(in);
    // A null function means the form is used as it opens, and calling an empty std::function would
    // throw.
    if (c.before) c.before(model);
    ReserveInvoiceAnalysis analysis;
    analysis.items = c.rows;
    const auto built = model.analysisPackages(analysis);
    if (!c.refusal.isEmpty()) {
      // Must be an ASSERT, because std::get on the next line throws if the variant holds the list.
      ASSERT_TRUE(std::holds_alternative<QString>(built));
      EXPECT_EQ(std::get<QString>(built), c.refusal);
      continue;
    }
    ASSERT_TRUE(std::holds_alternative<QList<ReserveCompletionPackage>>(built)) << std::get<QString>(built).toStdString();
    QList<qint64> ids;
    for (const auto& p : std::get<QList<ReserveCompletionPackage>>(built)) ids.append(p.id);
    EXPECT_EQ(ids, c.packages);
    // Picks out the candidate row, the one case whose result is just id 40, to check that its
    // tariff of 40,400.4 arrives as the whole price 40,400.
    if (ids == QList<qint64>{40}) {
      EXPECT_EQ(std::get<QList<ReserveCompletionPackage>>(built)[0].price, 40400);
    }
  }
}

TEST(ReserveCompleteFormModel, ApplyingAReviewRestoresAddsAndMayTakeTheInvoiceAmount) {
  ReserveCompleteFormModel model(clinicInputs());
  model.removePackage(2);
  model.fields().error = QStringLiteral("old");
  // Package 2 is the reserve's own removed row, so it is restored, while 9 is new and goes to the
  // added list. The flag is false, so the 640,000 is ignored.
  model.applyAnalysis({formPackage(2, 150000), formPackage(9, 90000)}, false, 640000.0);
  EXPECT_TRUE(model.fields().removedIds.isEmpty());
  ASSERT_EQ(model.fields().added.size(), 1);
  EXPECT_EQ(model.fields().added[0].id, 9);
  // The final amount is not recomputed from the added packages, nor taken when declined.
  EXPECT_EQ(model.fields().finalText, QStringLiteral("300,000"));
  EXPECT_FALSE(model.fields().error.has_value());

  // Taking the invoice's amount: the untouched on-site amount is what is left after the online
  // payment, not an emptied field.
  ReserveCompleteFormModel taken(clinicInputs());
  taken.applyAnalysis({}, true, 640000.0);
  EXPECT_EQ(taken.fields().finalText, QStringLiteral("640,000"));
  // 640,000 - 300,000. The received field is refilled along with the final amount when the user
  // has not typed in it.
  EXPECT_EQ(taken.fields().receivedText, QStringLiteral("340,000"));
  EXPECT_EQ(taken.dueAtVenue(), 340000);

  // Taking the same amount as shown leaves the received field alone.
  model.editReceived(QStringLiteral("50,000"));
  // Removing package 2 had already brought the final amount to 300,000, so the invoice changes
  // nothing. A value typed in the received field must then survive, and the user is not asked for
  // it again.
  model.applyAnalysis({}, true, 300000.0);
  EXPECT_FALSE(model.fields().receivedRequired);
  EXPECT_EQ(model.fields().receivedText, QStringLiteral("50,000"));
  // Taking the invoice's amount counts as a manual edit even when the number stays the same.
  EXPECT_TRUE(model.fields().finalEdited);
}

}  // namespace
}  // namespace brivel
