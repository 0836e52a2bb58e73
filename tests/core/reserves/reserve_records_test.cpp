// Pure rules of reserve completion: the kind table's paths, the completion body, completion
// dates, the strict reading of rows and catalogues, and the invoice file check.
#include "app/core/reserves/data/reserve_completion_repository.h"

#include <gtest/gtest.h>

#include "tests/core/utils/qt_print.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

#include "app/core/network/dio_client.h"
#include "app/core/utils/json_strict.h"
#include "app/core/utils/state_error.h"

namespace brivel {
namespace {

using Repo = ReserveCompletionRepository;

// Text that is not valid JSON gives an empty object instead of an error, so a typo in a literal
// shows up as missing fields and not as a parse failure.
QJsonObject parse(const char* json) { return QJsonDocument::fromJson(QByteArray(json)).object(); }
// QJsonObject keeps its keys sorted, so the compact text lists them alphabetically whatever order
// toJson() inserts them in. Expected bodies have to be written in that order too: finalAmount,
// notReceived, packageChanges, receivedAtVenue.
QString compact(const QJsonObject& o) { return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)); }

TEST(ReserveKind, PathsOfEveryKind) {
  struct Row {
    ReserveKind kind;
    const char *reserve, *items, *complete, *invoice;
  };
  // The kinds fall into three groups. Clinic has an items endpoint of its own; coach and groomer
  // share VenueReservePackage, with the kind as a path segment; these three complete under their
  // own names with the id in the query. Pansion and school share StaySchoolReserve, where
  // completion is the items path plus "/complete". The invoice path has one form for all five.
  const Row rows[] = {
      {ReserveKind::clinic, "/api/Provider/ClinicReserve/42", "/api/Provider/ClinicReservePackage/42",
       "/api/Provider/ClinicReserve/Complete?id=42", "/api/Provider/ReserveInvoice/clinic/42"},
      {ReserveKind::coach, "/api/Provider/CoachReserve/42", "/api/Provider/VenueReservePackage/coach/42",
       "/api/Provider/CoachReserve/Complete?id=42", "/api/Provider/ReserveInvoice/coach/42"},
      {ReserveKind::groomer, "/api/Provider/GroomerReserve/42", "/api/Provider/VenueReservePackage/groomer/42",
       "/api/Provider/GroomerReserve/Complete?id=42", "/api/Provider/ReserveInvoice/groomer/42"},
      {ReserveKind::pansion, "/api/Provider/PansionReserve/42", "/api/Provider/StaySchoolReserve/pansion/42",
       "/api/Provider/StaySchoolReserve/pansion/42/complete", "/api/Provider/ReserveInvoice/pansion/42"},
      {ReserveKind::school, "/api/Provider/SchoolReserve/42", "/api/Provider/StaySchoolReserve/school/42",
       "/api/Provider/StaySchoolReserve/school/42/complete", "/api/Provider/ReserveInvoice/school/42"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(reserveKindName(r.kind).toStdString());
    EXPECT_EQ(Repo::reservePath(r.kind, 42), QLatin1String(r.reserve));
    EXPECT_EQ(Repo::itemsPath(r.kind, 42), QLatin1String(r.items));
    EXPECT_EQ(Repo::completePath(r.kind, 42), QLatin1String(r.complete));
    EXPECT_EQ(Repo::invoicePath(r.kind, 42), QLatin1String(r.invoice));
    // The analysis path is the invoice path with one segment exchanged:
    // /api/Provider/ReserveInvoice/clinic/42 becomes
    // /api/Provider/ReserveInvoiceAnalyze/clinic/42.
    EXPECT_EQ(Repo::analysisPath(r.kind, 42), QString(QLatin1String(r.invoice)).replace(QStringLiteral("ReserveInvoice"), QStringLiteral("ReserveInvoiceAnalyze")));
    EXPECT_EQ(reserveKindFromName(reserveKindName(r.kind)), r.kind);
    EXPECT_EQ(minimumPackages(r.kind), isStaySchool(r.kind) ? 0 : 1);
  }
  // Names are matched by exact letter case, and an unknown one gives nullopt rather than a default
  // kind.
  EXPECT_EQ(reserveKindFromName(QStringLiteral("Clinic")), std::nullopt);
}

TEST(ReserveCompleteInput, BodyCarriesOnlyWhatWasGiven) {
  struct Row {
    ReserveCompleteInput input;
    const char* json;
  };
  // The arguments are final amount, amount received at the venue, the not-received flag, detail
  // and package changes. In the first row the reason "x" is dropped because nothing is removed,
  // and an absent or empty detail leaves no key. In the third row the reason loses its outer
  // spaces, the ids keep the order 7, 3, and the empty add list is still sent because there is a
  // change.
  const Row rows[] = {
      {ReserveCompleteInput(450000, 150000, true, std::nullopt, ReservePackageChanges({12}, {}, QStringLiteral("x"))),
       R"({"finalAmount":450000,"notReceived":true,"packageChanges":{"addPackageIds":[12],"removePackageIds":[]},"receivedAtVenue":150000})"},
      {ReserveCompleteInput(1000, 1000, false, QStringLiteral("")),
       R"({"finalAmount":1000,"notReceived":false,"receivedAtVenue":1000})"},
      {ReserveCompleteInput(1000, 0, false, QStringLiteral("یادداشت"), ReservePackageChanges({}, {7, 3}, QStringLiteral("  مشتری نخواست  "))),
       R"({"detail":"یادداشت","finalAmount":1000,"notReceived":false,"packageChanges":{"addPackageIds":[],"removalReason":"مشتری نخواست","removePackageIds":[7,3]},"receivedAtVenue":0})"},
      // The reason alone makes no change.
      {ReserveCompleteInput(5, 5, false, std::nullopt, ReservePackageChanges({}, {}, QStringLiteral("دلیل"))),
       R"({"finalAmount":5,"notReceived":false,"receivedAtVenue":5})"},
  };
  for (const Row& r : rows) EXPECT_EQ(compact(r.input.toJson()), QString::fromUtf8(r.json));
}

TEST(ReserveCompletionSnapshot, CompletionDates) {
  struct Row {
    QJsonValue value;
    bool completed;
  };
  // Years up to 1900 mean "not done": 1900-12-31 is no completion, 1901-01-01 is. The day has to
  // exist, so 30 February is refused. Seven fraction digits, a space in place of the T and a zone
  // offset are accepted. Null, undefined and the bare number 2024 give false without throwing.
  const Row rows[] = {
      {QStringLiteral("0001-01-01T00:00:00"), false}, {QStringLiteral("1900-12-31"), false},
      {QStringLiteral("1901-01-01"), true},          {QStringLiteral("2024-03-05T10:00:00"), true},
      {QStringLiteral("2024-03-05T10:00:00.1234567Z"), true}, {QStringLiteral("2024-03-05 10:00:00+03:30"), true},
      {QStringLiteral("2024-02-30"), false},         {QStringLiteral("not a date"), false},
      {QStringLiteral(""), false},                   {QJsonValue::Null, false},
      {QJsonValue(QJsonValue::Undefined), false},    {2024, false},
  };
  for (const Row& r : rows) EXPECT_EQ(ReserveCompletionSnapshot::hasCompletionDate(r.value), r.completed) << jsonTextForm(r.value).value_or("-").toStdString();

  EXPECT_FALSE(ReserveCompletionSnapshot(parse(R"({"doneDate":"0001-01-01T00:00:00"})"), {}).completed());
  // A null doneDate does not settle the question: completedAt is consulted as well, and a real
  // date there is enough.
  EXPECT_TRUE(ReserveCompletionSnapshot(parse(R"({"doneDate":null,"completedAt":"2024-03-05T10:00:00"})"), {}).completed());
}

TEST(ReserveCompletionSnapshot, AmountsAreNumbersOrNothing) {
  EXPECT_EQ(ReserveCompletionSnapshot(parse(R"({})"), {}).basePrice(), std::nullopt);
  // The snapshot's amounts keep their fraction, unlike an item's price, which is rounded to a
  // whole number.
  EXPECT_EQ(ReserveCompletionSnapshot(parse(R"({"basePrice":null,"onlineAmount":2.5})"), {}).onlineAmount(), 2.5);
  // Digits sent as text are not converted. Reading them as nullopt would make a malformed amount
  // look like a reserve without a price.
  EXPECT_THROW(ReserveCompletionSnapshot(parse(R"({"basePrice":"1000"})"), {}).basePrice(), JsonTypeError);
}

TEST(ReserveCompletionPackage, PresentationComesFromTheCatalogueOnlyWhereMissing) {
  ReserveCompletionPackage own{12, QStringLiteral("ویزیت"), 1000, {}, 5, 300, {}, QStringLiteral("own.png"), std::nullopt, {}};
  EXPECT_EQ(own.withPresentation(nullptr), own);
  // Same id, but a different value in each field that own already fills, so anything copied over
  // by mistake shows up in the checks below.
  const ReserveCompletionPackage catalogue{12, QStringLiteral("x"), 9, QStringLiteral("معاینه"), 9, 0, QStringLiteral("r"),
                                           QStringLiteral("cat.png"), QStringLiteral("service.png"), QStringLiteral("شرح")};
  const ReserveCompletionPackage merged = own.withPresentation(&catalogue);
  EXPECT_EQ(merged.name, own.name);
  EXPECT_EQ(merged.price, 1000);
  EXPECT_EQ(merged.onlineAmount, 300);
  // The catalogue's "r" is not taken although own has no reason. An empty reason marks an
  // available package, and filling in presentation must not change availability.
  EXPECT_EQ(merged.unavailableReason, QString());
  EXPECT_EQ(merged.serviceName, QStringLiteral("معاینه"));
  EXPECT_EQ(merged.pictureUrl, QStringLiteral("own.png"));
  EXPECT_EQ(merged.servicePictureUrl, QStringLiteral("service.png"));
  EXPECT_EQ(merged.description, QStringLiteral("شرح"));
}

TEST(ReserveCompletionRepositoryRows, ReadsRowsStrictlyAndSkipsRemovedOnes) {
  // Five entries go in and two come out: status 3, the removed flag and the bare number 5 are
  // skipped. The id 12.9 is cut to 12, not rounded to 13, while the amounts are rounded. The
  // second row falls back to "name" and finds its picture nested under package.picture.
  const ReserveCompletionSnapshot s = Repo::snapshotOf(parse(R"({"basePrice":1000,"items":[
      {"packageId":12.9,"packageName":"ویزیت","price":1500.5,"onlineAmount":-0.5,"serviceId":4,"serviceName":77,
       "packagePicture":{"path":"/StaticFile/p.png"},"service":{"assistancePicture":"https://cdn.test/s.png"}},
      {"packageId":13,"name":"دوم","package":{"picture":{"filePath":"q.png"}},"servicePicture":null},
      {"packageId":14,"status":3},{"packageId":15,"removed":true}, 5]})"));
  EXPECT_EQ(s.basePrice(), 1000);
  ASSERT_EQ(s.items().size(), 2);
  const ReserveCompletionPackage& a = s.items()[0];
  EXPECT_EQ(a.id, 12);
  EXPECT_EQ(a.price, 1501);  // half away from zero
  EXPECT_EQ(a.onlineAmount, -1);
  EXPECT_EQ(a.serviceName, QStringLiteral("77"));
  // A server-relative path goes through fileUrl(); the absolute address of the service picture is
  // kept as sent.
  EXPECT_EQ(a.pictureUrl, DioClient::fileUrl(QStringLiteral("/StaticFile/p.png")));
  EXPECT_EQ(a.servicePictureUrl, QStringLiteral("https://cdn.test/s.png"));
  EXPECT_EQ(s.items()[1].name, QStringLiteral("دوم"));
  EXPECT_EQ(s.items()[1].pictureUrl, DioClient::fileUrl(QStringLiteral("q.png")));
  EXPECT_EQ(s.items()[1].servicePictureUrl, std::nullopt);

  // Caught by hand because the message matters too. An id of 0 counts as no id, and one such row
  // fails the whole snapshot instead of being skipped like a removed one.
  try {
    Repo::snapshotOf(parse(R"({"items":[{"packageId":0}]})"));
    FAIL() << "a row without a package id was read";
  } catch (const StateError& e) {
    EXPECT_EQ(e.message(), Repo::kBadPackageId);
  }
  // A number sent as text fails the load.
  EXPECT_THROW(Repo::snapshotOf(parse(R"({"items":[{"packageId":"12"}]})")), JsonTypeError);
  EXPECT_THROW(Repo::snapshotOf(parse(R"({"items":[{"packageId":12,"price":"1000"}]})")), JsonTypeError);
}

TEST(ReserveCompletionRepositoryCatalog, PriceAndAvailability) {
  // Each package of the first service exercises one rule. The second service is not approved,
  // which makes package 20 unavailable though the package itself carries no flag.
  const QList<QJsonObject> services{parse(R"({"id":1,"assistanceName":"آموزش","packages":[
      {"id":10,"name":"اقامتی","price":90000,"types":[{"mode":39,"price":1},{"mode":38,"price":100000,"dailyPrice":50000,"stayDays":3}]},
      {"id":11,"name":"بی‌نوع","price":70000.5},
      {"id":12,"name":"بدون قیمت","types":[{"price":5}]},
      {"id":13,"active":false,"price":1},
      {"id":14,"petSizes":["S","M"],"price":1},
      {"id":15,"petSize":"S,Q","price":1}]})"),
                                    parse(R"({"id":2,"name":"خاموش","approved":false,"packages":[{"id":20,"price":1}]})")};
  struct Row {
    ReserveKind kind;
    // nullopt is a reserve without a mode. No mode check is made then, so package 10 stays
    // available at its own price of 90000.
    std::optional<qint64> mode;
    QStringList sizes;
    qint64 id;
    qint64 price;
    const char* reason;
  };
  const char* kMode = "با شیوهٔ رزرو سازگار نیست";
  const char* kSize = "با اندازهٔ پت این رزرو سازگار نیست";
  // The type whose mode equals the reserve's sets the price: mode 38 picks 100000 and not 1. Mode
  // 40 fits no type of package 10, so its own 90000 is shown along with the mode reason, while
  // package 11 has no types and fits. Sizes must be covered completely: S fits S,M, but S with L
  // does not, nor does an empty list. "small" is read as S.
  const Row rows[] = {
      {ReserveKind::coach, 38, {QStringLiteral("S")}, 10, 250000, ""},    // 100000 + 50000 × 3
      {ReserveKind::groomer, 38, {QStringLiteral("S")}, 10, 100000, ""},  // daily price only for trainers
      {ReserveKind::coach, 40, {QStringLiteral("S")}, 10, 90000, kMode},
      {ReserveKind::coach, std::nullopt, {QStringLiteral("S")}, 10, 90000, ""},
      {ReserveKind::coach, std::nullopt, {QStringLiteral("S")}, 12, 5, ""},  // the type without a mode
      {ReserveKind::clinic, 40, {QStringLiteral("S")}, 11, 70001, ""},
      {ReserveKind::clinic, 38, {QStringLiteral("S")}, 13, 1, "پکیج غیرفعال است"},
      {ReserveKind::clinic, 38, {}, 14, 1, kSize},
      {ReserveKind::clinic, 38, {QStringLiteral("S")}, 14, 1, ""},
      {ReserveKind::clinic, 38, {QStringLiteral("small")}, 14, 1, ""},
      {ReserveKind::clinic, 38, {QStringLiteral("S"), QStringLiteral("L")}, 14, 1, kSize},
      {ReserveKind::clinic, 38, {QStringLiteral("S")}, 15, 1, kSize},  // an unknown code in the package
      {ReserveKind::clinic, 38, {QStringLiteral("S")}, 20, 1, "خدمت غیرفعال یا تأییدنشده است"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.id);
    // Unavailable packages are returned with a reason instead of being left out, so the lookup by
    // id has to succeed for each row.
    const QList<ReserveCompletionPackage> out = Repo::servicePackages(r.kind, services, r.mode, r.sizes);
    const auto it = std::find_if(out.begin(), out.end(), [&](const auto& p) { return p.id == r.id; });
    ASSERT_NE(it, out.end());
    EXPECT_EQ(it->price, r.price);
    EXPECT_EQ(it->unavailableReason, QString::fromUtf8(r.reason));
  }
  EXPECT_EQ(Repo::servicePackages(ReserveKind::clinic, services, 38, {}).first().serviceName, QStringLiteral("آموزش"));
  // Ids are strict here as well: a service id sent as text and a package without an id both throw,
  // so a malformed catalogue is refused rather than shown in part.
  EXPECT_THROW(Repo::servicePackages(ReserveKind::clinic, {parse(R"({"id":"1","packages":[]})")}, 38, {}), JsonTypeError);
  EXPECT_THROW(Repo::servicePackages(ReserveKind::clinic, {parse(R"({"id":1,"packages":[{"name":"x"}]})")}, 38, {}), JsonTypeError);

  const QList<ReserveCompletionPackage> extras =
      Repo::extraServices(ReserveKind::school, {parse(R"({"id":3,"name":"جلسه","price":10.5,"active":false,"imageUrl":"a.png"})")});
  ASSERT_EQ(extras.size(), 1);
  // The service name is a title chosen by the reserve kind, not the extra service's own name. Its
  // imageUrl does not become the service picture either.
  EXPECT_EQ(extras[0].serviceName, QStringLiteral("خدمات اضافهٔ مدرسه"));
  EXPECT_EQ(extras[0].unavailableReason, QStringLiteral("غیرفعال"));
  EXPECT_EQ(extras[0].price, 11);
  EXPECT_EQ(extras[0].servicePictureUrl, std::nullopt);
}

TEST(ReserveCompletionRepositoryFiles, FileTypeByLeadingBytes) {
  const QByteArray png("\x89PNG\r\n\x1a\n....", 12);
  const QByteArray jpeg("\xFF\xD8\xFF\xE0", 4);
  // The length has to be given: without it QByteArray would stop at the first zero byte, and the
  // bytes between RIFF and WEBP are zeros here.
  const QByteArray webp("RIFF\0\0\0\0WEBPVP8 ", 16);
  // An xlsx workbook is a zip container, so it starts with these bytes.
  const QByteArray zip("PK\x03\x04rest", 8);
  struct Row {
    QByteArray bytes;
    const char* name;
    const char* type;  // empty: refused with `message`
    QString message;
  };
  // The bytes decide the type and the name only chooses the rule: a PNG called invoice.dat passes,
  // but under .xlsx, in any letter case, zip bytes are required. RIFF alone is not enough, as the
  // WAVE row shows. An empty file is refused with the size message. The limit is inclusive:
  // exactly kMaxInvoiceBytes passes and one byte more does not.
  const Row rows[] = {
      {png, "scan.png", "image/png", {}},
      {png, "invoice.dat", "image/png", {}},
      {jpeg, "a.jpg", "image/jpeg", {}},
      {webp, "a.webp", "image/webp", {}},
      {zip, "Sheet.XLSX", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet", {}},
      {png, "scan.xlsx", "", Repo::kBadXlsx},
      {zip, "scan.png", "", Repo::kBadPicture},
      {QByteArray("RIFF\0\0\0\0WAVE", 12), "a.webp", "", Repo::kBadPicture},
      {QByteArray(), "a.png", "", Repo::kTooLarge},
      {png + QByteArray(Repo::kMaxInvoiceBytes - png.size(), 'x'), "big.png", "image/png", {}},
      {png + QByteArray(Repo::kMaxInvoiceBytes - png.size() + 1, 'x'), "big.png", "", Repo::kTooLarge},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    if (*r.type) {
      EXPECT_EQ(Repo::fileType(r.bytes, QString::fromUtf8(r.name)), QLatin1String(r.type));
      continue;
    }
    try {
      Repo::fileType(r.bytes, QString::fromUtf8(r.name));
      // Unlike FAIL(), this does not return from the test, so the remaining rows still run.
      ADD_FAILURE() << "accepted";
    } catch (const StateError& e) {
      EXPECT_EQ(e.message(), r.message);
    }
  }
}

}  // namespace
}  // namespace brivel
