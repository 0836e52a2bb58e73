// The consultation records' own reading rules (flags, zone-stripped dates, ids with fallbacks,
// customer and pet choices, profiles), the server-clock countdown, package rules and grouping.
#include "app/features/consultation/domain/companion_consultation_data.h"

#include <gtest/gtest.h>

#include "tests/core/utils/qt_print.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QStringList>

#include <algorithm>

#include "tests/support/manual_clock.h"
#include "tests/support/tehran_date_cases.h"

namespace brivel {
namespace {

using namespace std::chrono_literals;
namespace cj = consultation_json;

// Feeds small JSON texts to the consultation readers and compares the records they build, then
// checks the rules those records carry themselves. The reader tests cover loose input: ids sent as
// text, missing or null keys, fallback keys and entries of the wrong type. The later tests cover
// the countdown, package validation, the written package body, grouping into offers, and the
// labels and paths of an owner. Each test builds its own input and shares no state with the
// others; time comes in as a fixed date or a manual clock.
QJsonObject obj(const char* json) { return QJsonDocument::fromJson(QByteArray(json)).object(); }
// QJsonDocument takes only an object or an array at the top level, so a bare 12 or null is wrapped
// as the member "v" and read back from there.
QJsonValue val(const char* json) { return obj((QByteArray(R"({"v":)") + json + "}").constData()).value(QStringLiteral("v")); }
// A Tehran wall-clock time, as the readers give the back end's zoneless texts.
QDateTime tehran(int y, int mo, int d, int h, int mi, int s = 0) { return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::OffsetFromUTC, 12600); }

TEST(ConsultationReaders, ValueRules) {
  struct Row {
    const char* json;
    QString text;
    qint64 integer;
    bool flag;
  };
  // Text is trimmed, and the word null counts as empty. Whole numbers are cut towards zero, so
  // -3.7 gives -3 and not -4, and text that is no number gives 0.
  const Row rows[] = {
      {"null", "", 0, false},
      {R"(" null ")", "", 0, false},
      {R"(" 12 ")", "12", 12, false},
      {"12.9", "12.9", 12, false},
      {"-3.7", "-3.7", -3, false},
      {R"("true")", "true", 0, false},  // only the JSON true is a flag
      {"true", "true", 0, true},
      {"1", "1", 1, false},
      {R"("abc")", "abc", 0, false},
      {R"({"a":1})", "", 0, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.json);
    EXPECT_EQ(cj::text(val(r.json)), r.text);
    EXPECT_EQ(cj::integer(val(r.json)), r.integer);
    EXPECT_EQ(cj::flag(val(r.json)), r.flag);
  }
}

TEST(ConsultationReaders, DatesFollowTheTehranRule) {
  for (const test::TehranDateCase& c : test::kTehranDateCases) {
    const QDateTime d = cj::date(QJsonValue(QString::fromUtf8(c.text)));
    // A case without a Tehran value stands for a text that must be refused.
    EXPECT_EQ(d.isValid(), c.tehran != nullptr) << c.text;
    if (!d.isValid()) continue;
    EXPECT_EQ(d, test::tehranInstant(c)) << c.text;
    // The instant alone could be right with another offset. Comparing the wall-clock text as well
    // pins the offset the date is held in.
    EXPECT_EQ(d.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")), test::expectedWallText(c)) << c.text;
  }
  EXPECT_FALSE(cj::date(val("null")).isValid());
}

TEST(ConsultationReaders, ChannelAndStatusIds) {
  EXPECT_EQ(consultationChannelFromId(4), ConsultationChannel::phone);
  EXPECT_EQ(consultationChannelFromId(1), ConsultationChannel::chat);
  // An unknown channel gives no value, while an unknown status below becomes `other`. Callers
  // therefore have to handle a missing channel but always get a status.
  EXPECT_EQ(consultationChannelFromId(9), std::nullopt);
  EXPECT_EQ(consultationChannelFromId(0), std::nullopt);
  EXPECT_EQ(consultationStatusFromId(2), ConsultationStatus::paid);
  EXPECT_EQ(consultationStatusFromId(3), ConsultationStatus::active);
  EXPECT_EQ(consultationStatusFromId(4), ConsultationStatus::completed);
  // 0 is `other`'s own id, but `other` stands for every unmatched id, 0 included.
  for (qint64 id : {0, 1, 7, -2}) EXPECT_EQ(consultationStatusFromId(id), ConsultationStatus::other) << id;
}

TEST(ConsultationReaders, SessionRowIdsCustomerAndPictures) {
  const QDateTime at = tehran(2025, 3, 1, 9, 0);
  // A null purchaseId falls back to id, so the row gets 57. The channel id is accepted as text,
  // and a row without any customer gets the default name.
  ConsultationSessionRow a = cj::sessionRow(obj(R"({"purchaseId":null,"id":57,"channelId":"4","status":3})"), at);
  EXPECT_EQ(a.id, 57);
  EXPECT_EQ(a.channel, ConsultationChannel::phone);
  EXPECT_EQ(a.status, ConsultationStatus::active);
  EXPECT_EQ(a.customerName, QStringLiteral("کاربر بریول"));
  EXPECT_EQ(a.receivedAt, at);

  // Here both ids are present and purchaseId wins: 12, not 57. The name, mobile, user id and
  // picture all come from the nested customer object.
  ConsultationSessionRow b = cj::sessionRow(
      obj(R"({"purchaseId":12,"id":57,"customer":{"fullName":" مینا ","mobile":"0912","id":44,"picture":{"path":"files/u.png"}},
              "canStart":"true","canEnter":true,"expireDate":"2025-03-01T10:00:00Z","serverNow":"2025-03-01T09:30:00+03:30"})"),
      at);
  EXPECT_EQ(b.id, 12);
  EXPECT_EQ(b.customerName, QStringLiteral("مینا"));
  EXPECT_EQ(b.customerMobile, QStringLiteral("0912"));
  EXPECT_EQ(b.userId, 44);
  ASSERT_TRUE(b.customerPictureUrl.has_value());
  // Only the tail is compared, so the test does not depend on what the reader puts before the file
  // name.
  EXPECT_TRUE(b.customerPictureUrl->endsWith(QStringLiteral("/u.png"))) << b.customerPictureUrl->toStdString();
  // canStart came as the text "true", which is not a flag; canEnter came as a real JSON true.
  EXPECT_FALSE(b.canStart);
  EXPECT_TRUE(b.canEnter);
  EXPECT_EQ(b.expireDate, tehran(2025, 3, 1, 13, 30)) << "10:00 UTC, in Tehran";

  // The entry's own name wins over the customer object even when it is blank: blank gives the default.
  ConsultationSessionRow c = cj::sessionRow(obj(R"({"customerName":"","user":{"fullName":"نه"},"userId":5,"userPicture":{"url":""}})"), at);
  EXPECT_EQ(c.customerName, QStringLiteral("کاربر بریول"));
  EXPECT_EQ(c.userId, 5);
  // A picture object with an empty url counts as no picture, not as an empty address.
  EXPECT_EQ(c.customerPictureUrl, std::nullopt);
}

TEST(ConsultationReaders, AgentsSkipBadEntries) {
  // Three of the six entries are dropped: the bare 3, the id "0" and the id "x", which is no
  // number. Ids 7, 8 and 9 remain in the order sent, and 7 is accepted although it came as text.
  const QList<ConsultationAgent> agents =
      cj::agents(val(R"([3,{"userId":"0","fullName":"صفر"},{"userId":"x"},{"userId":"7","fullName":" سارا ","imageUrl":"files/s.png"},
                        {"userId":8,"fullName":"رضا","picture":{"url":"/r.png"}},{"userId":9,"fullName":"بی‌عکس"}])"));
  ASSERT_EQ(agents.size(), 3);
  EXPECT_EQ(agents[0].userId, 7);
  EXPECT_EQ(agents[0].fullName, QStringLiteral("سارا"));
  ASSERT_TRUE(agents[0].pictureUrl);
  EXPECT_TRUE(agents[0].pictureUrl->endsWith(QStringLiteral("/s.png")));
  ASSERT_TRUE(agents[1].pictureUrl);
  EXPECT_TRUE(agents[1].pictureUrl->endsWith(QStringLiteral("/r.png")));
  // An agent without a picture is kept; only a bad id drops an entry.
  EXPECT_EQ(agents[2].pictureUrl, std::nullopt);
  // A single object in place of the array gives an empty list, even though its id would be valid.
  EXPECT_TRUE(cj::agents(val(R"({"userId":1})")).isEmpty());
}

// A reply's rows are read with the team list of each run of equal lists read once: a row whose
// list differs from the one before gets its own agents, and unknown channels are left out.
TEST(ConsultationReaders, SessionRowsOfAReplyKeepEachRowsOwnAgents) {
  const QDateTime at = tehran(2026, 12, 17, 12, 0);
  // Row 3 has an unknown channel and is dropped, yet it is the first of the run with agent 8, so
  // row 4 must still get that list. Row 5 has no list and must not inherit the one before it. Row
  // 6 repeats the list of rows 1 and 2 after others came between.
  const QJsonValue body = obj(R"({"data":{"items":[
      {"purchaseId":1,"channelId":1,"assignableAgents":[{"userId":7,"fullName":"سارا"}]},
      {"purchaseId":2,"channelId":1,"assignableAgents":[{"userId":7,"fullName":"سارا"}]},
      {"purchaseId":3,"channelId":9,"assignableAgents":[{"userId":8,"fullName":"رضا"}]},
      {"purchaseId":4,"channelId":3,"assignableAgents":[{"userId":8,"fullName":"رضا"}]},
      {"purchaseId":5,"channelId":4},
      {"purchaseId":6,"channelId":2,"assignableAgents":[{"userId":7,"fullName":"سارا"}]}]}})");
  const QList<ConsultationSessionRow> rows = cj::sessionRows(body, at);
  QList<qint64> ids;
  QList<QList<qint64>> agentIds;
  for (const ConsultationSessionRow& row : rows) {
    ids << row.id;
    QList<qint64> agents;
    for (const ConsultationAgent& a : row.agents) agents << a.userId;
    agentIds << agents;
    EXPECT_EQ(row.receivedAt, at);
  }
  EXPECT_EQ(ids, (QList<qint64>{1, 2, 4, 5, 6}));
  EXPECT_EQ(agentIds, (QList<QList<qint64>>{{7}, {7}, {8}, {}, {7}}));
  EXPECT_EQ(rows[2].channel, ConsultationChannel::videoCall);
}

TEST(ConsultationReaders, SelectedPets) {
  // Four entries, two usable: one has its id under userPetId, one has it as the text "2" under id.
  // The id 0 and the bare 5 are skipped in every row below.
  const char* pets = R"("customerPets":[{"userPetId":1,"name":"الف","petName":"سگ"},{"id":"2","name":"ب","kind":"گربه"},{"id":0},5])";
  struct Row {
    QString extra;
    QList<qint64> ids;
    QString firstName;
  };
  const Row rows[] = {
      {"", {1, 2}, "الف"},                                                           // no choice: all
      {R"(,"userPetId":2)", {2}, "ب"},                                               // the chosen one
      {R"(,"userPet":{"id":1})", {1}, "الف"},                                        // chosen through the object
      {R"(,"userPetId":9)", {1, 2}, "الف"},                                          // unknown id, empty object: all
      {R"(,"userPetId":9,"userPet":{"name":"تازه","petName":"خرگوش"})", {9}, "تازه"},  // unknown id: the object
      {R"(,"userPetId":-1,"userPet":{"id":2})", {1, 2}, "الف"},                      // the entry's id wins, and is not positive
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.extra.toStdString());
    // Each extra begins with its own comma because it is appended straight after the pets array.
    const QByteArray json = "{" + QByteArray(pets) + r.extra.toUtf8() + "}";
    const QList<CompanionReservationPet> got = cj::selectedPets(obj(json.constData()));
    QList<qint64> ids;
    for (const auto& p : got) ids.append(p.id);
    EXPECT_EQ(ids, r.ids);
    // Fatal, because first() must not be called on an empty list.
    ASSERT_FALSE(got.isEmpty());
    EXPECT_EQ(got.first().name, r.firstName);
  }
  // The kind is read from "kind" when petName is missing. The breed and isSterile keys of such an
  // entry are not taken over: "x" leaves the breed empty, and a real true leaves isSterile false.
  const auto one = cj::selectedPets(obj(R"({"customerPets":[{"id":2,"kind":"گربه","breed":"x","isSterile":true}]})"));
  ASSERT_EQ(one.size(), 1);
  EXPECT_EQ(one[0].kindName, QStringLiteral("گربه"));
  EXPECT_EQ(one[0].breedName, QString());
  EXPECT_FALSE(one[0].isSterile);
}

TEST(ConsultationReaders, WindowAndMessage) {
  const QDateTime at = tehran(2025, 3, 1, 9, 0);
  // Channel 8 is unknown, and without a known channel there is no window at all, not one with a
  // default channel.
  EXPECT_EQ(cj::window(obj(R"({"channelId":8})"), at), std::nullopt);
  const auto w = cj::window(obj(R"({"onlineSessionId":"57","channelId":3,"booker":{"fullName":"ن","mobile":"1"},"expireDate":"2025-03-01T10:00:00Z"})"), at);
  ASSERT_TRUE(w);
  EXPECT_EQ(w->sessionId, 57);
  EXPECT_EQ(w->channel, ConsultationChannel::videoCall);
  EXPECT_EQ(w->customerName, QStringLiteral("ن"));
  // A missing serverNow stays a null date. The countdown then gives no value instead of measuring
  // with the local clock.
  EXPECT_EQ(w->serverNow, QDateTime());

  // The content is trimmed and isMe marks the message as one's own. A null thumbnail falls back to
  // imageUrl.
  const ConsultationMessage m =
      cj::message(obj(R"({"id":4,"content":" سلام ","isMe":true,"imageThumbnailUrl":null,"imageUrl":"files/a.png","createDate":"2025-03-01T08:00:00"})"));
  EXPECT_EQ(m.id, 4);
  EXPECT_EQ(m.content, QStringLiteral("سلام"));
  EXPECT_TRUE(m.isMine);
  EXPECT_EQ(m.imageUrl, QStringLiteral("files/a.png"));  // as sent
  // Neither the text "true" nor the number 1 is a flag, so the message counts as someone else's.
  EXPECT_FALSE(cj::message(obj(R"({"isMine":"true","fromMe":1})")).isMine);
  EXPECT_EQ(cj::message(obj(R"({"imageThumbnailUrl":""})")).imageUrl, std::nullopt);
}

TEST(ConsultationReaders, PetProfile) {
  // The timeline is joined from three sources of different shape: a plain array, an object with
  // "list" and an object with "items". The result runs from newest to oldest: February 2025,
  // January 2025, January 2024, with the undated entry last. The stray 7 among the records is
  // skipped.
  const ConsultationPetProfile p = cj::petProfile(obj(R"({
      "userPetId":3,"name":"پاپی","petName":"سگ","breedName":"پامرانین","isMixBreed":true,"breed2Name":"شیتزو","isMale":false,
      "ageMonths":14,"isSterile":"true","specificMedicine":"قطره",
      "records":[{"text":"ثبت","operatorName":"زهرا","createDate":"2025-01-02T10:00:00"},7],
      "clinicVisits":{"list":[{"title":"واکسن","venueName":"مهر","note":"خوب","date":"2025-02-01T10:00:00"}]},
      "pastConsultations":{"items":[{"title":"بی‌تاریخ"},{"title":"قدیمی","date":"2024-01-01T10:00:00"}]}})"));
  EXPECT_EQ(p.pet.id, 3);
  EXPECT_EQ(p.pet.breedName, QStringLiteral("پامرانین و شیتزو"));
  EXPECT_EQ(p.pet.sex, QStringLiteral("ماده"));
  // 14 months are split into 12 + 2, that is one year and two months.
  EXPECT_EQ(p.pet.age, QStringLiteral("1 سال و 2 ماه"));
  EXPECT_FALSE(p.pet.isSterile);
  EXPECT_EQ(p.pet.specificMedicine, QStringLiteral("قطره"));
  QStringList titles;
  for (const auto& t : p.timeline) titles << t.title;
  EXPECT_EQ(titles, (QStringList{"واکسن", "ثبت", "قدیمی", "بی‌تاریخ"}));
  EXPECT_EQ(p.timeline[0].kind, ConsultationTimelineKind::clinicVisit);
  EXPECT_EQ(p.timeline[0].note, QStringLiteral("خوب"));
  EXPECT_EQ(p.timeline[1].subtitle, QStringLiteral("زهرا"));

  struct Age {
    int months;
    QString text;
  };
  // A part that is zero is left out: 12 gives only the year, 5 only the months, and 25 gives 2
  // years and 1 month. Zero and negative ages give an empty text.
  for (const Age& a : {Age{12, "1 سال"}, Age{5, "5 ماه"}, Age{0, ""}, Age{-3, ""}, Age{25, "2 سال و 1 ماه"}})
    EXPECT_EQ(cj::petProfile(QJsonObject{{QStringLiteral("ageMonths"), a.months}}).pet.age, a.text) << a.months;
  // The sex needs a real boolean. Anything else leaves it empty, where reading it as false would
  // have said female.
  EXPECT_EQ(cj::petProfile(obj(R"({"isMale":"true"})")).pet.sex, QString());
  // A mixed breed with a blank second name shows the first alone, without the joining word.
  EXPECT_EQ(cj::petProfile(obj(R"({"breedName":"الف","isMixBreed":true,"breed2Name":""})")).pet.breedName, QStringLiteral("الف"));
}

TEST(ConsultationCountdown, MeasuresWithTheServersClockUnderASkewedLocalClock) {
  // The local clock is two days and some minutes off the server's; only the time passed locally counts.
  test::ManualClock clock(tehran(2025, 3, 3, 23, 17));
  ConsultationWindow w;
  w.serverNow = tehran(2025, 3, 1, 10, 0);
  w.expireDate = tehran(2025, 3, 1, 10, 5);
  w.receivedAt = clock.now();
  // The time left is expireDate minus serverNow, less what the local clock has moved since
  // receivedAt. At first that is 5 minutes less nothing; after 61 s it is 300 - 61 = 239 s.
  EXPECT_EQ(w.remaining(clock), 5min);
  clock.advance(61s);
  EXPECT_EQ(w.remaining(clock), 239s);
  clock.advance(10min);
  EXPECT_EQ(w.remaining(clock), 0ms);  // never negative
  // Without either server date there is no value, which is different from the 0 ms above: zero
  // means expired, no value means not known.
  w.serverNow = {};
  EXPECT_EQ(w.remaining(clock), std::nullopt);
  w.serverNow = tehran(2025, 3, 1, 10, 0);
  w.expireDate = {};
  EXPECT_EQ(w.remaining(clock), std::nullopt);
}

TEST(ConsultationPackages, ReadAndBody) {
  // The price is accepted as text, while a picture id of 0 counts as none although the picture's
  // url is still used. With no review result, an active package with a price is visible to
  // customers.
  const ConsultationPackage p = cj::package(obj(
      R"({"approved":"true","id":"5","name":" مشاوره ","channelId":2,"durationMinutes":30,"price":"1200","active":true,"picture":{"id":0,"url":"files/p.png"},"sortOrder":2})"));
  EXPECT_EQ(p.approved, std::nullopt);  // a text is no review result
  EXPECT_EQ(p.pictureId, std::nullopt);
  ASSERT_TRUE(p.pictureUrl);
  EXPECT_TRUE(p.pictureUrl->endsWith(QStringLiteral("/p.png")));
  EXPECT_TRUE(p.visibleToCustomer());
  // A null pictureId falls back to the id inside the picture object, here given as text.
  EXPECT_EQ(cj::package(obj(R"({"pictureId":null,"picture":{"id":"9"}})")).pictureId, 9);
  EXPECT_EQ(cj::package(obj(R"({"approved":false,"active":true,"price":5})")).pendingApproval(), true);

  ConsultationPackage q = p;
  // The name has extra spaces and an Arabic yeh. The body must carry single spaces and the Persian
  // letter, so the same offer is always sent with the same spelling.
  q.name = QStringLiteral("  مشاوره   تلفني ");
  q.description = QStringLiteral(" توضیح ");
  // The raw bytes are kept beside the parsed object because the order of the keys can only be seen
  // in the bytes.
  const QByteArray written = q.toJson();
  const QJsonObject body = QJsonDocument::fromJson(written).object();
  // The keys go out in the server's documented order (a QJsonObject would sort them).
  QList<qsizetype> order;
  for (const char* key : {"id", "name", "channelId", "durationMinutes", "price", "active", "description", "pictureId"})
    order << written.indexOf(QByteArray("\"") + key + "\":");
  QList<qsizetype> sorted = order;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(order, sorted) << written.constData();
  // A missing key gives -1, which could still pass the order check if it were the first key, so it
  // is ruled out separately.
  EXPECT_FALSE(order.contains(qsizetype(-1)));
  EXPECT_EQ(body.value(QStringLiteral("name")).toString(), QStringLiteral("مشاوره تلفنی"));
  EXPECT_EQ(body.value(QStringLiteral("description")).toString(), QStringLiteral("توضیح"));
  // isNull() is false for an absent key, so this also proves that pictureId is written as an
  // explicit null.
  EXPECT_TRUE(body.value(QStringLiteral("pictureId")).isNull());
  EXPECT_EQ(body.value(QStringLiteral("channelId")).toInt(), 2);
  // The review result and the sort order are read from the server but not sent back.
  EXPECT_FALSE(body.contains(QStringLiteral("approved")));
  EXPECT_FALSE(body.contains(QStringLiteral("sortOrder")));
}

TEST(ConsultationPackages, ValidationFirstBrokenRuleWins) {
  // The fields not listed here keep their defaults, so the rows differ only in what the rules look
  // at.
  const auto make = [](QString name, int minutes, qint64 price, bool active, int descriptionLength = 0) {
    ConsultationPackage p;
    p.name = std::move(name);
    p.durationMinutes = minutes;
    p.price = price;
    p.active = active;
    p.description = QString(descriptionLength, QLatin1Char('x'));
    return p;
  };
  struct Row {
    ConsultationPackage package;
    std::optional<QString> sentence;
  };
  // The limits are tested from both sides. The name is measured after trimming, so one letter
  // among six spaces has length 1. A description of 500 passes and 501 fails, with its actual
  // length in the sentence. A zero price is refused only for an active package, a negative one
  // even when the package is inactive.
  const Row rows[] = {
      {make(QStringLiteral("   ي   "), 30, 1, true), QStringLiteral("نام پکیج باید بین 2 تا 100 کاراکتر باشد.")},
      {make(QString(101, QLatin1Char('a')), 30, 1, true), QStringLiteral("نام پکیج باید بین 2 تا 100 کاراکتر باشد.")},
      {make(QStringLiteral("نام"), 20, 1, true), QStringLiteral("مدت انتخاب\u200cشده مجاز نیست.")},
      {make(QStringLiteral("نام"), 30, 1, true, 501),
       QStringLiteral("سرور برای توضیح پکیج مشاوره حداکثر 500 کاراکتر می\u200cپذیرد؛ متن فعلی 501 کاراکتر است.")},
      {make(QStringLiteral("نام"), 30, 1, true, 500), std::nullopt},
      {make(QStringLiteral("نام"), 90, -1, false), QStringLiteral("قیمت نمی\u200cتواند منفی باشد.")},
      {make(QStringLiteral("نام"), 45, 0, true), QStringLiteral("برای فعال\u200cکردن پکیج، قیمت بزرگتر از صفر وارد کنید.")},
      {make(QStringLiteral("نام"), 15, 0, false), std::nullopt},
  };
  for (const Row& r : rows) EXPECT_EQ(r.package.validate(), r.sentence) << r.package.name.toStdString();
}

TEST(ConsultationPackages, GroupingByNormalisedNameAndLength) {
  const auto make = [](qint64 id, QString name, int minutes, ConsultationChannel c, std::optional<bool> approved = std::nullopt) {
    ConsultationPackage p;
    p.id = id;
    p.name = std::move(name);
    p.durationMinutes = minutes;
    p.channel = c;
    p.approved = approved;
    p.active = true;
    p.price = 10;
    return p;
  };
  // Package 1 opens the first group and 2 joins it, since the names match once spaces and the
  // Arabic kaf are normalised. Package 3 has another length and opens the second group. The phone
  // place of the first group is taken when 4 comes, so 4 opens a third, and 5, finding chat taken
  // as well, joins 4 there.
  const QList<ConsultationPackageGroup> groups = ConsultationPackageGroup::from({
      make(1, QStringLiteral("مشاوره كوتاه"), 30, ConsultationChannel::phone),
      make(2, QStringLiteral("  مشاوره   کوتاه "), 30, ConsultationChannel::chat, false),
      make(3, QStringLiteral("مشاوره کوتاه"), 60, ConsultationChannel::chat),
      // A second phone package of the same offer (a duplicate the server holds): shown as a
      // group of its own instead of hiding package 1.
      make(4, QStringLiteral("مشاوره کوتاه"), 30, ConsultationChannel::phone, true),
      make(5, QStringLiteral("مشاوره کوتاه"), 30, ConsultationChannel::chat, true),
  });
  ASSERT_EQ(groups.size(), 3);
  EXPECT_EQ(groups[0].name, QStringLiteral("مشاوره کوتاه"));
  ASSERT_EQ(groups[0].members().size(), 2);
  EXPECT_EQ(groups[0].members()[0].id, 2);  // channel order: chat before phone
  EXPECT_EQ(groups[0].members()[1].id, 1);
  // first() follows the channel order too, so it is package 2 although package 1 came earlier in
  // the list.
  EXPECT_EQ(groups[0].first().id, 2);
  // The duplicates fill the further group channel by channel.
  EXPECT_EQ(groups[2].name, QStringLiteral("مشاوره کوتاه"));
  EXPECT_EQ(groups[2].durationMinutes, 30);
  ASSERT_EQ(groups[2].members().size(), 2);
  EXPECT_EQ(groups[2].members()[0].id, 5);
  EXPECT_EQ(groups[2].members()[1].id, 4);
  QSet<qint64> shown;
  for (const ConsultationPackageGroup& g : groups)
    for (const ConsultationPackage& p : g.members()) shown.insert(p.id);
  // Every package must land in some group; one left out could be neither seen nor deleted by its
  // owner.
  EXPECT_EQ(shown, (QSet<qint64>{1, 2, 3, 4, 5}));
  // Package 2 was refused and package 1 has no result. One refusal is enough to make the group
  // unapproved, and one known result is enough for the approval to count as known.
  EXPECT_TRUE(groups[0].unapproved());
  EXPECT_FALSE(groups[0].allApproved());
  EXPECT_TRUE(groups[0].approvalKnown());
  EXPECT_TRUE(groups[0].pendingApproval());
  EXPECT_EQ(groups[1].durationMinutes, 60);
  EXPECT_FALSE(groups[1].approvalKnown());
  // A missing result does not count against a group, so allApproved() is true here although
  // nothing is known. approvalKnown() tells the two cases apart.
  EXPECT_TRUE(groups[1].allApproved());
}

TEST(ConsultationTexts, DurationLabelsAndOwners) {
  // Only 60 and 90 are spelled out in hours here; 30 is shown as a number of minutes.
  EXPECT_EQ(consultationDurationLabel(30), QStringLiteral("30 دقیقه"));
  EXPECT_EQ(consultationDurationLabel(60), QStringLiteral("یک ساعته"));
  EXPECT_EQ(consultationDurationLabel(90), QStringLiteral("یک ساعت و نیم"));
  // A default owner is the centre, which needs no id in its queries. A coach's id travels as
  // coachId, and a clinic uses clinicId as its key.
  const ConsultationOwner centre;
  const ConsultationOwner coach{ConsultationOwnerKind::coach, 9};
  EXPECT_EQ(centre.onlinePath(), QStringLiteral("/api/Provider/ConsultationOnline"));
  EXPECT_TRUE(centre.packageQuery().isEmpty());
  EXPECT_EQ(coach.packagePath(), QStringLiteral("/api/Provider/CoachConsultationPackage"));
  EXPECT_EQ(coach.packageQuery(), (QueryItems{{QStringLiteral("coachId"), QStringLiteral("9")}}));
  EXPECT_EQ(coach.onlineWindow(), std::chrono::hours(6));
  EXPECT_EQ(ConsultationOwner({ConsultationOwnerKind::clinic, 2}).onlineIdKey(), QStringLiteral("clinicId"));
}

}  // namespace
}  // namespace brivel
