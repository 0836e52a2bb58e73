/*
 * Tests the rules behind the request form without a widget or a back end. Validation is
 * table-driven: validForm() gives a form that passes, a case's change breaks it, and the expected
 * message names the rule that must speak first. Cases that break two rules at once pin the order
 * of the checks, which decides what the user is told. The payload test flattens the body to text,
 * so keys, their order and null values are compared in one go. The last test covers the helpers
 * that choose kinds, services and routes.
 */
#include "app/features/auth/domain/application_request.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include <functional>

namespace brivel {
namespace {

// A form of `kind` that passes every rule.
ApplicationRequestForm validForm(RequestKind kind) {
  // Kind-specific parts are filled in only for the kind that needs them, so a case that breaks one
  // field breaks exactly one rule.
  ApplicationRequestForm form;
  form.kind = kind;
  // The spaces around the name are deliberate input: the form is valid with them, and the payload
  // test expects them gone.
  form.name = QStringLiteral("  پت‌شاپ نارنج ");
  form.phone = QStringLiteral("02188776655");
  form.city = CompanionLookupOption(101, QStringLiteral("تهران"));
  form.state = CompanionLookupOption(1, QStringLiteral("تهران"));
  form.address = QStringLiteral("ونک، خیابان ملاصدرا");
  if (kind == RequestKind::store) form.storeType = CompanionLookupOption(61, QStringLiteral("پت‌شاپ"));
  if (kind == RequestKind::driver) {
    form.vehicle = QStringLiteral("وانت نیسان");
    form.plate = QStringLiteral("12 ب 345 ایران 67");
    form.plateComplete = true;
    // A picture counts through its id; there are no preview bytes here and the form is still
    // valid.
    form.pictures[QStringLiteral("certificatePictureId")].id = 11;
    form.pictures[QStringLiteral("vehicleCardPictureId")].id = 12;
  }
  return form;
}

using Change = std::function<void(ApplicationRequestForm&)>;

// One row of the table. The change is applied to a form that is already valid for the kind, and a
// message of nullopt means it must remain valid. The name becomes part of the test's name, so it
// must be unique and made of letters, digits or underscores.
struct RuleCase {
  const char* name;
  RequestKind kind;
  Change change;
  std::optional<QString> message;
};

class RequestValidation : public ::testing::TestWithParam<RuleCase> {};

TEST_P(RequestValidation, NamesTheFirstRuleTheFormBreaks) {
  ApplicationRequestForm form = validForm(GetParam().kind);
  GetParam().change(form);
  EXPECT_EQ(validateApplicationRequest(form), GetParam().message);
}

// Compared with the validator's text letter for letter, so a reworded message has to be changed
// here as well.
const QString kWait = QStringLiteral("کمی صبر کنید تا آپلود تصویر تمام شود.");
const QString kName = QStringLiteral("نام را وارد کنید.");
const QString kPhone = QStringLiteral("شماره تلفن معتبر نیست.");
const QString kCity = QStringLiteral("شهر را انتخاب کنید.");
const QString kAddress = QStringLiteral("نشانی را وارد کنید.");

// The index operator adds the entry when it is missing, so this works on an empty form too.
void uploading(ApplicationRequestForm& f) { f.pictures[QStringLiteral("pictureId")].uploading = true; }
void nothing(ApplicationRequestForm&) {}

// Read together, the cases fix the order: an upload in flight, the name, the phone rules, then
// what belongs to the kind, then the city, the address where one is needed, and a driver's two
// pictures last. A new rule needs a case that breaks it along with its neighbour, or its place in
// the order stays untested.
INSTANTIATE_TEST_SUITE_P(
    Rules, RequestValidation,
    ::testing::Values(
        RuleCase{"ValidStore", RequestKind::store, nothing, std::nullopt},
        RuleCase{"ValidDriver", RequestKind::driver, nothing, std::nullopt},
        RuleCase{"ValidCentre", RequestKind::companion, nothing, std::nullopt},
        // An upload in flight is named before anything else is wrong.
        RuleCase{"UploadBeforeEverything", RequestKind::driver,
                 [](ApplicationRequestForm& f) {
                   // Starts from an empty form, so name, phone, plate and the rest are all
                   // missing; the kind has to be set again. The upload runs under pictureId, a key
                   // a driver's payload does not have, and still holds the request back.
                   f = ApplicationRequestForm{};
                   f.kind = RequestKind::driver;
                   uploading(f);
                 },
                 kWait},
        RuleCase{"BlankNameBeforePhone", RequestKind::companion,
                 [](ApplicationRequestForm& f) {
                   // Spaces alone count as no name. With the phone cleared as well, the message
                   // shows that the name is checked first.
                   f.name = QStringLiteral("   ");
                   f.phone.clear();
                 },
                 kName},
        RuleCase{"CentrePhoneTooShort", RequestKind::companion, [](ApplicationRequestForm& f) { f.phone = QStringLiteral("021887766"); }, kPhone},
        RuleCase{"CentrePhoneInPersianDigits", RequestKind::companion, [](ApplicationRequestForm& f) { f.phone = QStringLiteral(" ۰۲۱۸۸۷۷۶۶۵۵ "); },
                 std::nullopt},
        RuleCase{"CentrePhoneWithPlusAndThirteenDigits", RequestKind::companion,
                 [](ApplicationRequestForm& f) { f.phone = QStringLiteral("+9891212345678"); }, std::nullopt},
        RuleCase{"CentrePhoneWithADash", RequestKind::companion, [](ApplicationRequestForm& f) { f.phone = QStringLiteral("021-88776655"); }, kPhone},
        // Digits of other scripts are not phone digits.
        RuleCase{"CentrePhoneInDevanagariDigits", RequestKind::companion,
                 [](ApplicationRequestForm& f) { f.phone = QString::fromUtf8("०२१८८७७६६५५"); }, kPhone},
        RuleCase{"StoreWithoutAnyNumber", RequestKind::store,
                 [](ApplicationRequestForm& f) {
                   f.phone.clear();
                   // Two spaces are as good as no number. The missing store type is there to show
                   // that the numbers come first.
                   f.mobile = QStringLiteral("  ");
                   f.storeType.reset();
                 },
                 QStringLiteral("حداقل یکی از تلفن یا موبایل را وارد کنید.")},
        // A store's landline is not checked against the pattern, its mobile is.
        RuleCase{"StoreLandlineIsFree", RequestKind::store, [](ApplicationRequestForm& f) { f.phone = QStringLiteral("88-77"); }, std::nullopt},
        RuleCase{"StoreMobileOnly", RequestKind::store,
                 [](ApplicationRequestForm& f) {
                   f.phone.clear();
                   // Persian digits are accepted, and a mobile alone meets the need for one
                   // number.
                   f.mobile = QStringLiteral("۰۹۱۲۱۲۳۴۵۶۷");
                 },
                 std::nullopt},
        RuleCase{"StoreBadMobileBeforeType", RequestKind::store,
                 [](ApplicationRequestForm& f) {
                   // The valid landline is still there, so one usable number exists, yet a mobile
                   // that was given must be right as well.
                   f.mobile = QStringLiteral("0912");
                   f.storeType.reset();
                 },
                 QStringLiteral("شماره موبایل معتبر نیست.")},
        RuleCase{"StoreTypeBeforeCity", RequestKind::store,
                 [](ApplicationRequestForm& f) {
                   // Both are missing, and the type is named before the city.
                   f.storeType.reset();
                   f.city.reset();
                 },
                 QStringLiteral("نوع فروشگاه را انتخاب کنید.")},
        RuleCase{"DriverVehicleBeforePlate", RequestKind::driver,
                 [](ApplicationRequestForm& f) {
                   // A single space counts as an empty vehicle, and it is reported ahead of the
                   // incomplete plate.
                   f.vehicle = QStringLiteral(" ");
                   f.plateComplete = false;
                 },
                 QStringLiteral("مدل خودرو را وارد کنید.")},
        RuleCase{"DriverPlateBeforeCity", RequestKind::driver,
                 [](ApplicationRequestForm& f) {
                   // The plate's text is left whole. The flag alone decides whether it counts as
                   // complete.
                   f.plateComplete = false;
                   f.city.reset();
                 },
                 QStringLiteral("پلاک را کامل وارد کنید (دو رقم، حرف، سه رقم و کد شهر).")},
        RuleCase{"CityBeforeAddress", RequestKind::companion,
                 [](ApplicationRequestForm& f) {
                   // The address is empty too, so the city's message shows its place before the
                   // address.
                   f.city.reset();
                   f.address.clear();
                 },
                 kCity},
        RuleCase{"CentreAddressBlank", RequestKind::companion, [](ApplicationRequestForm& f) { f.address = QStringLiteral("  "); }, kAddress},
        RuleCase{"DriverNeedsNoAddress", RequestKind::driver, [](ApplicationRequestForm& f) { f.address.clear(); }, std::nullopt},
        RuleCase{"DriverCertificateBeforeVehicleCard", RequestKind::driver,
                 [](ApplicationRequestForm& f) {
                   f.pictures.clear();
                   // Bytes without an id are a picture that has not been stored, so the
                   // certificate is still missing. The vehicle card is gone as well, but the
                   // certificate is asked for first.
                   f.pictures[QStringLiteral("certificatePictureId")].bytes = "preview only";
                 },
                 QStringLiteral("تصویر گواهینامه را بارگذاری کنید.")},
        RuleCase{"DriverVehicleCard", RequestKind::driver,
                 [](ApplicationRequestForm& f) { f.pictures.remove(QStringLiteral("vehicleCardPictureId")); },
                 QStringLiteral("تصویر کارت خودرو را بارگذاری کنید.")}),
    [](const ::testing::TestParamInfo<RuleCase>& info) { return std::string(info.param.name); });

// Writes the payload as key=value parts in its own order, which a QJsonObject would lose by
// sorting. Null is written out, text is quoted and an object becomes compact JSON. What remains is
// taken as a number and printed with six significant digits: 101 stays 101, but 1000000 would read
// 1e+06, so keep test ids short.
QString bodyText(const RequestPayload& payload) {
  QStringList parts;
  for (const auto& [key, value] : payload) {
    const QJsonDocument doc = value.isObject() ? QJsonDocument(value.toObject()) : QJsonDocument();
    parts.append(key + QLatin1Char('=') +
                 (value.isNull() ? QStringLiteral("null")
                  : value.isObject() ? QString::fromUtf8(doc.toJson(QJsonDocument::Compact))
                  : value.isString() ? QLatin1Char('"') + value.toString() + QLatin1Char('"')
                                     : QString::number(value.toDouble())));
  }
  return parts.join(QStringLiteral(", "));
}

TEST(RequestPayload, HoldsEachKindsKeysInOrderWithAbsentValuesAsNull) {
  ApplicationRequestForm store = validForm(RequestKind::store);
  // A store's cleared phone stays in the payload as empty text, while the blank summary, the point
  // and the picture become null. The two kinds of absence must not be mixed up, since null values
  // send no key.
  store.phone.clear();
  store.mobile = QStringLiteral("۰۹۱۲۱۲۳۴۵۶۷");
  store.summary = QStringLiteral("   ");
  EXPECT_EQ(bodyText(applicationRequestPayload(store)),
            QStringLiteral("name=\"پت‌شاپ نارنج\", phone=\"\", cityId=101, mobile=\"09121234567\", address=\"ونک، خیابان ملاصدرا\", typeId=61, "
                           "location=null, pictureId=null, summary=null"));

  ApplicationRequestForm centre = validForm(RequestKind::companion);
  centre.phone = QStringLiteral("۰۲۱۸۸۷۷۶۶۵۵");
  // Latitude 35.75 ends up as y and longitude 51.41 as x.
  centre.latitude = 35.75;
  centre.longitude = 51.41;
  // Only the companion payload carries a neighbourhood, and its address key is addressValue where
  // a store's is address.
  centre.neighborhood = CompanionLookupOption(1001, QStringLiteral("ونک"));
  centre.pictures[QStringLiteral("pictureId")].id = 7;
  centre.summary = QStringLiteral(" مرکز شبانه‌روزی ");
  EXPECT_EQ(bodyText(applicationRequestPayload(centre)),
            QStringLiteral("name=\"پت‌شاپ نارنج\", phone=\"02188776655\", cityId=101, neighborhoodId=1001, addressValue=\"ونک، خیابان ملاصدرا\", "
                           "location={\"x\":51.41,\"y\":35.75}, pictureId=7, summary=\"مرکز شبانه‌روزی\""));

  // A point needs both coordinates.
  ApplicationRequestForm driver = validForm(RequestKind::driver);
  driver.latitude = 35.7;
  // The spaces around the plate are trimmed; those between its parts belong to the text and stay.
  driver.plate = QStringLiteral(" 12 ب 345 ایران 67 ");
  EXPECT_EQ(bodyText(applicationRequestPayload(driver)),
            QStringLiteral("name=\"پت‌شاپ نارنج\", phone=\"02188776655\", cityId=101, vehicle=\"وانت نیسان\", licensePlateNumber=\"12 ب 345 ایران 67\", "
                           "certificatePictureId=11, vehicleCardPictureId=12, profilePictureId=null, ownerDetail=null"));
}

TEST(RequestWizardRules, OffersCompanionToProvidersAndKeepsTheServicesInTheirOwnOrder) {
  // The flag adds the companion kind to what was chosen. With every kind chosen and the flag set,
  // the list comes back as it was, so nothing is offered twice.
  EXPECT_EQ(offeredRequestKinds({}, true), QList<RequestKind>{RequestKind::companion});
  EXPECT_EQ(offeredRequestKinds({RequestKind::driver}, false), QList<RequestKind>{RequestKind::driver});
  EXPECT_EQ(offeredRequestKinds(allRequestKinds(), true), allRequestKinds());
  // Given in reverse, the services return in their fixed order.
  EXPECT_EQ(orderedServices({QStringLiteral("مدرسه"), QStringLiteral("کلینیک / دامپزشکی")}),
            (QStringList{QStringLiteral("کلینیک / دامپزشکی"), QStringLiteral("مدرسه")}));
  EXPECT_EQ(requestedServicesSummary({QStringLiteral("مربی"), QStringLiteral("مدرسه")}), QStringLiteral("خدمات درخواستی: مربی، مدرسه"));
  // Without services there is no heading either, so the summary field starts out empty.
  EXPECT_EQ(requestedServicesSummary({}), QString());
  const QStringList routes{"/clinic/wizard", "/coach/wizard", "/pansion/wizard", "/groomer/wizard", "/school/wizard"};
  // Pairs routes with labels by position, so reordering requestServiceLabels() means reordering
  // this list too.
  for (int i = 0; i < routes.size(); ++i) EXPECT_EQ(providerServiceWizardRoute(requestServiceLabels()[i]), routes[i]);
  EXPECT_EQ(requestKindFromName(QStringLiteral("store")), RequestKind::store);
  // Names are matched with their case, and an unknown one gives no kind instead of a default.
  EXPECT_EQ(requestKindFromName(QStringLiteral("Store")), std::nullopt);
  EXPECT_EQ(requestKindRoute(RequestKind::companion), QStringLiteral("/requests/companion"));
}

}  // namespace
}  // namespace brivel
