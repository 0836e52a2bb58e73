// The boarding centres' pure rules: the list's filters, the card's and the details sheet's texts,
// the wizard draft's checks and body, time texts, species rate lines, offered sizes and emoji, the
// species sync plan and the partial-save warning.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QTime>

#include "app/features/companion/data/pansion_centre_writes.h"
#include "app/features/companion/domain/pansion_centre_draft.h"
#include "app/features/companion/domain/pansion_centre_rules.h"
#include "app/features/companion/domain/pansion_species_rates.h"
#include "app/features/companion/presentation/view_models/pansion_wizard_state.h"
#include "app/core/utils/state_error.h"
#include "tests/core/utils/qt_print.h"

namespace brivel {
namespace {

// Checks the centres' rules as plain functions on values, with no window and no server. Small
// builders make a centre or a draft that is right by default, and each table row changes only what
// its case is about, so a wrong result points at one rule. The same centre kinds come back in
// filters, card, details and rate lines, because a centre of unknown kind is treated differently
// from one to the next. Later tests follow a draft from its checks to the body that is sent, and
// species rows from the offered sizes to the plan of requests.
PansionItem centreOf(bool isDaycare, bool offersBoth, bool kindUnknown, bool infectious) {
  PansionItem item;
  item.id = 1;
  item.name = QStringLiteral("مرکز");
  item.isDaycare = isDaycare;
  item.offersBoth = offersBoth;
  item.kindUnknown = kindUnknown;
  item.isInfectious = infectious;
  return item;
}

TEST(PansionCentreRules, FiltersTellTheKindsApart) {
  struct Case {
    const char* name;
    PansionItem item;
    QList<PansionFilter> matching;  // besides all
  };
  // The helper leaves active and approved unset, so this is the one row that leaves the pending
  // filter for the active one.
  PansionItem activeBoarding = centreOf(false, false, false, false);
  activeBoarding.active = true;
  activeBoarding.approved = true;
  // A rejection is told by its text alone. The centre is still not approved, so it stays under
  // pending; there is no filter of its own for it.
  PansionItem rejected = centreOf(false, false, false, true);
  rejected.approvalValue = QStringLiteral("ناقص");
  const Case cases[] = {
      {"active boarding", activeBoarding, {PansionFilter::active, PansionFilter::boarding, PansionFilter::healthy}},
      {"rejected infectious", rejected, {PansionFilter::pending, PansionFilter::boarding, PansionFilter::infectious}},
      {"both kinds", centreOf(false, true, false, false), {PansionFilter::pending, PansionFilter::boarding, PansionFilter::daycare, PansionFilter::healthy}},
      {"day care only", centreOf(true, false, false, false), {PansionFilter::pending, PansionFilter::daycare, PansionFilter::healthy}},
      {"kind unknown", centreOf(false, false, true, false), {PansionFilter::pending, PansionFilter::healthy}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each filter is checked both ways, so a filter missing from a row's list has to refuse the
    // centre. A centre offering both kinds matches boarding and day care, while one of unknown
    // kind matches neither.
    for (PansionFilter f : pansionFilters()) EXPECT_EQ(pansionMatches(c.item, f), f == PansionFilter::all || c.matching.contains(f)) << pansionFilterLabel(f).toStdString();
  }
  QStringList labels;
  for (PansionFilter f : pansionFilters()) labels.append(pansionFilterLabel(f));
  // The order matters as well as the words, since the chips are expected in the order
  // pansionFilters() gives.
  EXPECT_EQ(labels.join(QLatin1Char('|')), QStringLiteral("همه|فعال|در انتظار تأیید|اقامتی|مهد|عفونی|عادی"));
}

TEST(PansionCentreRules, CardTextsBadgesAndApprovalNote) {
  struct Case {
    const char* name;
    PansionItem item;
    QString address;
    QString meta;
    QStringList badges;
    std::optional<QString> note;
  };
  // Offers both kinds, so the line has the night price, the hour price and then the 12 bookings.
  // The prices are written in Persian digits, the booking count in Latin ones.
  PansionItem both = centreOf(false, true, false, false);
  both.pansionPrice = 300000;
  both.schoolPrice = 50000;
  both.reserveCount = 12;
  both.address = QStringLiteral("تهران، پاسداران");
  PansionItem daycare = centreOf(true, false, false, true);
  daycare.pansionPrice = 400000;  // not offered: left out
  daycare.schoolPrice = 80000;
  daycare.stateName = QStringLiteral("تهران");
  // A city of blanks counts as missing. With no address either, the card falls back to the
  // province alone, with no comma left hanging.
  daycare.cityName = QStringLiteral("  ");
  daycare.approved = true;
  // The card still gives this centre the boarding badge, although the filters count it under
  // neither kind. Having no address and no prices, it gets empty lines rather than placeholder
  // texts.
  PansionItem unknown = centreOf(false, false, true, false);
  unknown.approvalValue = QStringLiteral("مدارک ناقص");
  const Case cases[] = {
      {"both", both, QStringLiteral("تهران، پاسداران"), QStringLiteral("۳۰۰٬۰۰۰ تومان هر شب · ۵۰٬۰۰۰ تومان هر ساعت · 12 رزرو فعال"),
       {QStringLiteral("اقامتی و مهد"), QStringLiteral("عادی")}, QStringLiteral("در انتظار بررسی مدیر بریول؛ تا تأیید، پانسیون فعال نمی\u200cشود.")},
      {"day care", daycare, QStringLiteral("تهران"), QStringLiteral("۸۰٬۰۰۰ تومان هر ساعت"), {QStringLiteral("مهد / روزانه")}, std::nullopt},
      {"kind unknown, rejected", unknown, QString(), QString(), {QStringLiteral("اقامتی")},
       QStringLiteral("رد شد: مدارک ناقص — پس از اصلاح، دوباره ویرایش و ارسال کنید.")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(pansionCardAddress(c.item), c.address);
    EXPECT_EQ(pansionCardMeta(c.item), c.meta);
    QStringList badges;
    for (const PansionBadge& b : pansionCardBadges(c.item)) badges.append(b.label);
    EXPECT_EQ(badges, c.badges);
    const std::optional<PansionBadge> note = pansionApprovalNote(c.item);
    // An approved centre has no note at all, which is not the same as an empty one, so the
    // optionals are compared. A rejection text takes the place of the waiting note.
    EXPECT_EQ(note ? std::optional(note->label) : std::nullopt, c.note);
  }
}

TEST(PansionCentreRules, DetailsTexts) {
  PansionItem unknown = centreOf(false, false, true, true);
  unknown.pansionPrice = 250000;
  unknown.approvalValue = QStringLiteral("عکس ندارد");
  EXPECT_EQ(pansionDetailsKindLine(unknown), QStringLiteral("پانسیون اقامتی"));
  const QList<PansionMetric> metrics = pansionDetailsMetrics(unknown);
  EXPECT_EQ(metrics[0], (PansionMetric{QStringLiteral("تعرفه شبانه"), QStringLiteral("۲۵۰٬۰۰۰ تومان")}));
  // Neither hour is set, so only the joining word with its two spaces is left of the opening
  // hours.
  EXPECT_EQ(metrics[1].value, QStringLiteral(" تا "));
  EXPECT_EQ(metrics[2].value, QStringLiteral("بدون امتیاز"));
  EXPECT_EQ(metrics[3].value, QStringLiteral("۰ رزرو"));
  const QList<PansionSection> sections = pansionDetailsSections(unknown);
  // The fourth section exists only because of the rejection text; the approved day care below has
  // three.
  ASSERT_EQ(sections.size(), 4);
  EXPECT_EQ(sections[0].text, QStringLiteral("نشانی این مرکز ثبت نشده است."));
  EXPECT_EQ(sections[3], (PansionSection{QStringLiteral("علت رد توسط مدیر"), QStringLiteral("عکس ندارد"), true}));
  QStringList pills;
  for (const PansionBadge& b : pansionDetailsPills(unknown)) pills.append(b.label);
  // The pills come in a fixed order: active, approval, health, visibility. The fifth, for a
  // suggested centre, appears only when that is set, as for the day care below.
  EXPECT_EQ(pills, (QStringList{QStringLiteral("غیرفعال"), QStringLiteral("رد شده"), QStringLiteral("عفونی"), QStringLiteral("پنهان از کاربران")}));

  PansionItem daycare = centreOf(true, false, false, false);
  daycare.schoolPrice = 80000;
  daycare.rateAvg = 3;
  daycare.openHour = QStringLiteral("08:00");
  daycare.closeHour = QStringLiteral("18:00");
  daycare.suggested = true;
  daycare.showToSite = true;
  daycare.active = true;
  daycare.approved = true;
  EXPECT_EQ(pansionDetailsKindLine(daycare), QStringLiteral("مهد و نگهداری روزانه"));
  // The first metric follows the kind: a day care shows its hourly price where a boarding centre
  // shows its nightly one.
  EXPECT_EQ(pansionDetailsMetrics(daycare)[0], (PansionMetric{QStringLiteral("تعرفه ساعتی"), QStringLiteral("۸۰٬۰۰۰ تومان")}));
  EXPECT_EQ(pansionDetailsMetrics(daycare)[1].value, QStringLiteral("۰۸:۰۰ تا ۱۸:۰۰"));
  // The rating keeps one decimal even when whole, so 3 is written as 3.0, in Persian digits with
  // the Persian decimal mark.
  EXPECT_EQ(pansionDetailsMetrics(daycare)[2].value, QStringLiteral("۳٫۰ از ۵"));
  EXPECT_EQ(pansionDetailsSections(daycare).size(), 3);
  pills.clear();
  for (const PansionBadge& b : pansionDetailsPills(daycare)) pills.append(b.label);
  EXPECT_EQ(pills, (QStringList{QStringLiteral("فعال"), QStringLiteral("تأیید شده"), QStringLiteral("عادی"), QStringLiteral("قابل نمایش عمومی"),
                                QStringLiteral("پیشنهاد ویژه")}));
  // An infectious centre of both kinds gets the health note after its kind. The centre of unknown
  // kind above is infectious too, but its line is the kind alone.
  EXPECT_EQ(pansionDetailsKindLine(centreOf(false, true, false, true)), QStringLiteral("پانسیون و مهد پت · عفونی (ایزوله)"));
}

// A boarding-only draft that passes every check. The blanks around the name are there for the body
// test, which expects them trimmed, and the hourly price stays unset because boarding does not
// need one.
PansionDraft validDraft() {
  PansionDraft d;
  d.name = QStringLiteral(" مهر ");
  d.isDaycare = false;
  d.stateId = 1;
  d.cityId = 2;
  d.address = QStringLiteral("تهران");
  d.latitude = 35.7;
  d.longitude = 51.4;
  d.pansionPrice = 450000;
  d.openHour = QStringLiteral("08:00");
  d.closeHour = QStringLiteral("20:00");
  return d;
}

TEST(PansionCentreRules, DraftChecksInOrder) {
  struct Case {
    const char* name;
    std::function<void(PansionDraft&)> change;
    std::optional<QString> error;
  };
  // The first failing check decides the message. The name row also clears the province and still
  // gets the name's message, and the infectious row has no hourly price but is told about its kind
  // first. Hours need two digits, so 8:00 is refused, as is 24:00. Opening and closing at 08:00
  // fails too, since the start has to be earlier. The day care row has a night price of 0 and is
  // asked only for the hourly one.
  const Case cases[] = {
      {"valid", [](PansionDraft&) {}, std::nullopt},
      {"1 name", [](PansionDraft& d) { d.name = QStringLiteral("  "); d.stateId = 0; }, QStringLiteral("نام پانسیون را وارد کنید.")},
      {"2 kind", [](PansionDraft& d) { d.isDaycare.reset(); }, QStringLiteral("نوع مرکز (اقامتی یا مهد) را انتخاب کنید.")},
      {"3 infectious day care", [](PansionDraft& d) { d.isDaycare.reset(); d.offersBoth = true; d.isInfectious = true; },
       QStringLiteral("مرکز عفونی فقط می\u200cتواند پانسیون شبانه باشد و مهد ندارد.")},
      {"4 state", [](PansionDraft& d) { d.stateId = 0; }, QStringLiteral("استان را انتخاب کنید.")},
      {"5 city", [](PansionDraft& d) { d.cityId = 0; }, QStringLiteral("شهر را انتخاب کنید.")},
      {"6 address", [](PansionDraft& d) { d.address = QStringLiteral(" "); }, QStringLiteral("نشانی را وارد کنید.")},
      {"7 point", [](PansionDraft& d) { d.longitude.reset(); }, QStringLiteral("موقعیت دقیق پانسیون را روی نقشه مشخص کنید.")},
      {"8 hours empty", [](PansionDraft& d) { d.closeHour = QStringLiteral(" "); }, QStringLiteral("ساعت شروع و پایان را مشخص کنید.")},
      {"9 hours format", [](PansionDraft& d) { d.openHour = QStringLiteral("8:00"); },
       QStringLiteral("ساعت شروع و پایان را بهصورت ساعت:دقیقه (مثل ۰۸:۰۰) وارد کنید.")},
      {"9 hour 24", [](PansionDraft& d) { d.closeHour = QStringLiteral("24:00"); },
       QStringLiteral("ساعت شروع و پایان را بهصورت ساعت:دقیقه (مثل ۰۸:۰۰) وارد کنید.")},
      {"10 order", [](PansionDraft& d) { d.closeHour = QStringLiteral("08:00"); }, QStringLiteral("ساعت شروع باید قبل از ساعت پایان باشد.")},
      {"11 night price", [](PansionDraft& d) { d.pansionPrice = 0; }, QStringLiteral("تعرفه\u200cی هر شب اقامت باید بیشتر از صفر باشد.")},
      {"12 hour price", [](PansionDraft& d) { d.isDaycare = true; d.pansionPrice = 0; }, QStringLiteral("تعرفه\u200cی هر ساعت مهد باید بیشتر از صفر باشد.")},
      {"12 both", [](PansionDraft& d) { d.isDaycare.reset(); d.offersBoth = true; }, QStringLiteral("تعرفه\u200cی هر ساعت مهد باید بیشتر از صفر باشد.")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new draft for each row, so one row's change cannot carry over into the next.
    PansionDraft d = validDraft();
    c.change(d);
    EXPECT_EQ(d.validationError(), c.error);
  }
}

TEST(PansionCentreRules, DraftBodyByKind) {
  PansionDraft daycare = validDraft();
  daycare.isDaycare = true;
  daycare.schoolPrice = 90000;
  // An id of 0 means that no picture was chosen, and the key is then left out of the body rather
  // than sent as 0.
  daycare.pictureId = 0;
  const QJsonObject body = daycare.body();
  EXPECT_EQ(body.value(QStringLiteral("isDaycare")), QJsonValue(true));
  // The draft still holds the 450000 a night from validDraft(), but a price for a kind that is not
  // offered goes out as 0.
  EXPECT_EQ(body.value(QStringLiteral("pansionPrice")).toDouble(), 0);
  EXPECT_EQ(body.value(QStringLiteral("schoolPrice")).toDouble(), 90000);
  EXPECT_EQ(body.value(QStringLiteral("name")).toString(), QStringLiteral("مهر"));
  EXPECT_FALSE(body.contains(QStringLiteral("pictureId")));
  // x carries the longitude, 51.4 here, not the latitude of 35.7; swapping them would move the
  // centre on the map.
  EXPECT_EQ(body.value(QStringLiteral("location")).toObject().value(QStringLiteral("x")).toDouble(), 51.4);

  PansionDraft both = validDraft();
  both.isDaycare.reset();
  both.offersBoth = true;
  both.schoolPrice = 50000;
  both.pictureId = 8;
  const QJsonObject bothBody = both.body();
  // A centre offering both kinds is sent as an explicit null. isNull() is false for a missing key,
  // so leaving isDaycare out of the body would fail here.
  EXPECT_TRUE(bothBody.value(QStringLiteral("isDaycare")).isNull());
  EXPECT_EQ(bothBody.value(QStringLiteral("pansionPrice")).toDouble(), 450000);
  EXPECT_EQ(bothBody.value(QStringLiteral("schoolPrice")).toDouble(), 50000);
  EXPECT_EQ(bothBody.value(QStringLiteral("pictureId")).toInt(), 8);
  // Boarding only: an hourly price typed earlier is not sent.
  PansionDraft boarding = validDraft();
  boarding.schoolPrice = 70000;
  EXPECT_EQ(boarding.body().value(QStringLiteral("schoolPrice")).toDouble(), 0);
}

TEST(PansionCentreRules, TimeTexts) {
  // No readable row gives 08:00, so a text that was wrongly refused cannot pass by chance. Reading
  // is looser than the draft's check: single digits, seconds and Persian digits are accepted, and
  // the seconds are dropped. A lone hour, letters, an empty text and hour 25 fall back.
  const QTime fallback(8, 0);
  struct Case {
    const char* text;
    QTime time;
  } cases[] = {{"9:5", QTime(9, 5)}, {"21:30:00", QTime(21, 30)}, {"۰۷:۴۵", QTime(7, 45)}, {"9", fallback}, {"ab:10", fallback}, {"25:00", fallback}, {"", fallback}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(PansionWizardState::timeOf(QString::fromUtf8(c.text), fallback), c.time);
  }
  // Writing pads both parts to two digits, so 9:5 read from a text goes back out as 09:05, the
  // form the draft's check accepts.
  EXPECT_EQ(PansionWizardState::formatTime(QTime(9, 5)), QStringLiteral("09:05"));
}

TEST(PansionCentreRules, RateLinesSizesAndEmoji) {
  const PansionPetItem xs{1, 1, 1, QStringLiteral("XS"), 400000, 0};
  const PansionPetItem s{2, 1, 1, QStringLiteral("S"), 0, 45000};
  const PansionPetItem odd{3, 1, 1, QStringLiteral("huge"), 0, 0};
  // The two flags choose the night and the hour part. A price of 0 is not shown as zero but as the
  // base price.
  EXPECT_EQ(pansionRateLine(xs, true, true), QStringLiteral("خیلی کوچک · هر شب: ۴۰۰٬۰۰۰ · هر ساعت: قیمت پایه"));
  EXPECT_EQ(pansionRateLine(s, false, true), QStringLiteral("کوچک · هر ساعت: ۴۵٬۰۰۰"));
  // A size outside the table is shown with its raw code and a request to correct it, while an
  // empty size, as in the next check, means every size.
  EXPECT_EQ(pansionRateLine(odd, false, false), QStringLiteral("نیاز به اصلاح اندازه (huge)"));
  EXPECT_EQ(pansionRateLine(PansionPetItem{}, true, false), QStringLiteral("همه\u200cی سایزها · هر شب: قیمت پایه"));

  // Offered sizes: every code not used by another row, in table order.
  EXPECT_EQ(pansionOfferedSizes({xs, s}, nullptr), (QStringList{QString(), QStringLiteral("M"), QStringLiteral("L"), QStringLiteral("XL"), QStringLiteral("G")}));
  // The row being edited does not block its own size, so all seven codes stay open to it.
  EXPECT_EQ(pansionOfferedSizes({xs}, &xs).size(), 7);
  const QList<PansionPetItem> unsaved{PansionPetItem{0, 0, 1, QStringLiteral("M"), 0, 0}, PansionPetItem{0, 0, 1, QString(), 0, 0}};
  // Both rows have id 0, so comparing ids would take the M row for the edited one too and offer 7.
  // Only M is in use by another row, which leaves 7 - 1 = 6.
  EXPECT_EQ(pansionOfferedSizes(unsaved, &unsaved[1]).size(), 6);  // a new row is told apart by itself, not its id
  QList<PansionPetItem> all;
  for (const auto& [code, label] : pansionSizeLabels()) all.append(PansionPetItem{int(all.size()) + 1, 1, 1, code, 0, 0});
  EXPECT_TRUE(pansionOfferedSizes(all, nullptr).isEmpty());

  PansionItem day = centreOf(true, false, false, false);
  EXPECT_FALSE(pansionShowsNight(day));
  EXPECT_TRUE(pansionShowsHour(day));
  PansionItem unknown = centreOf(false, false, true, false);
  // A centre of unknown kind shows neither price, unlike on the card, where it is labelled as
  // boarding.
  EXPECT_FALSE(pansionShowsNight(unknown) || pansionShowsHour(unknown));
  // An unknown size throws instead of being sent as it is, so a wrongly stored row has to be
  // corrected before it can be saved again.
  EXPECT_THROW(PansionCentreWrites::petBody(0, 1, 1, QStringLiteral("huge"), 0, 0), StateError);
  const QJsonObject body = PansionCentreWrites::petBody(0, 1, 2, QString(), 0, -5);
  // An empty size becomes null, and so does a price of 0 or below: -5 is sent as the base price,
  // not as a negative amount.
  EXPECT_TRUE(body.value(QStringLiteral("petSize")).isNull());
  EXPECT_TRUE(body.value(QStringLiteral("pansionPrice")).isNull());
  EXPECT_TRUE(body.value(QStringLiteral("schoolPrice")).isNull());
}

TEST(PansionCentreRules, SyncPlanDeletesFirstAndSkipsUnchangedRows) {
  // Rows are matched by id: 11 is the same in both lists, 12 goes from M to L, 13 is missing from
  // the wanted list, and the new row has id 0 because the server has not stored it yet.
  const PansionPetItem keep{11, 5, 1, QStringLiteral("S"), 100, 0};
  const PansionPetItem change{12, 5, 1, QStringLiteral("M"), 200, 0};
  const PansionPetItem drop{13, 5, 2, QString(), 0, 0};
  const PansionPetItem changed{12, 5, 1, QStringLiteral("L"), 200, 0};
  const PansionPetItem added{0, 5, 3, QString(), 0, 0};
  const QList<PansionPetSyncStep> plan = pansionPetSyncPlan({keep, change, drop}, {added, keep, changed});
  using K = PansionPetSyncStep::Kind;
  // Three steps for four rows, since the unchanged one needs no request. The removal comes first
  // although the added row heads the wanted list, so a size held by a removed row is free before
  // another takes it. The additions and updates then follow the wanted order.
  ASSERT_EQ(plan.size(), 3);
  EXPECT_EQ(plan[0], (PansionPetSyncStep{K::remove, drop, {}}));
  EXPECT_EQ(plan[1], (PansionPetSyncStep{K::add, added, {}}));
  // Only an update carries the stored row as well, next to the wanted one; in the other two steps
  // that part stays empty.
  EXPECT_EQ(plan[2], (PansionPetSyncStep{K::update, changed, change}));
  EXPECT_TRUE(pansionPetSyncPlan({keep}, {keep}).isEmpty());

  // With nothing lost there is no warning. Otherwise the first number counts gallery pictures and
  // the second species changes, and a part whose count is 0 is left out of the sentence together
  // with its joining word.
  EXPECT_EQ(pansionPartialSaveWarning(0, 0), QString());
  EXPECT_EQ(pansionPartialSaveWarning(1, 2), QStringLiteral("پانسیون ثبت شد، اما 1 تصویر گالری و 2 تغییر پت\u200cها ذخیره نشد؛ از منوی مرکز در فهرست دوباره انجام دهید."));
  EXPECT_EQ(pansionPartialSaveWarning(0, 3), QStringLiteral("پانسیون ثبت شد، اما 3 تغییر پت\u200cها ذخیره نشد؛ از منوی مرکز در فهرست دوباره انجام دهید."));
}

}  // namespace
}  // namespace brivel
