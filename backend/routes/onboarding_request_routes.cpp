// Requests to become a store, a pet-taxi driver or a service centre. Each is checked the way the
// real server refuses bad ones (a refused envelope with a Persian message) and kept in the
// "onboarding_requests" collection, one per account and kind: sending again replaces it.
#include "backend/envelope.h"
#include "backend/routes/routes.h"

namespace brivel::backend {
namespace {

// Turns a posted form into one stored row, the same way for three kinds of applicant. Each route
// calls fileRequest with its Kind; problemOf then checks the body against the cities, pictures,
// codes and neighborhoods collections and returns the message to refuse with. Only a body without
// a problem is stored, together with fields the server sets itself. A repeated request takes over
// the id of the earlier one.
const QString kCollection = QStringLiteral("onboarding_requests");
const QString kSaved = QStringLiteral("درخواست شما ثبت شد.");
const QString kNoName = QStringLiteral("نام را وارد کنید.");
const QString kNoPhone = QStringLiteral("شماره تماس را وارد کنید.");
const QString kBadCity = QStringLiteral("شهر انتخاب‌شده معتبر نیست.");
const QString kBadNeighborhood = QStringLiteral("محله انتخاب‌شده در این شهر نیست.");
const QString kBadStoreType = QStringLiteral("نوع فروشگاه معتبر نیست.");
const QString kNoAddress = QStringLiteral("نشانی را وارد کنید.");
const QString kNoVehicle = QStringLiteral("مدل خودرو و پلاک را وارد کنید.");
const QString kNoDocuments = QStringLiteral("تصویر گواهینامه و کارت خودرو لازم است.");
const QString kUnknownPicture = QStringLiteral("تصویر ارسال‌شده پیدا نشد؛ دوباره بارگذاری کنید.");

enum class Kind { Store, Driver, Companion };

qint64 asId(const QJsonValue& value) {
  if (value.isDouble()) return static_cast<qint64>(value.toDouble());
  return value.toString().trimmed().toLongLong();
}

// Trimmed, so a blank field counts as missing; a number sent where text is expected reads as empty
// too.
QString text(const QJsonObject& body, const char* key) { return body.value(QLatin1String(key)).toString().trimmed(); }

// The HTTP status stays 200, so the client learns of the refusal from the envelope alone.
HttpResponse refused(const QString& message) { return HttpResponse::json(200, envelope(false, QJsonValue::Null, message)); }

// The first rule the body breaks, or an empty text.
QString problemOf(RouteContext& ctx, Kind kind, const QJsonObject& body) {
  if (text(body, "name").isEmpty()) return kNoName;
  // A store may give "mobile" in place of "phone"; the other kinds must give "phone" itself.
  if (kind != Kind::Store && text(body, "phone").isEmpty()) return kNoPhone;
  if (kind == Kind::Store && text(body, "phone").isEmpty() && text(body, "mobile").isEmpty()) return kNoPhone;
  const auto city = ctx.store().byId(QStringLiteral("cities"), asId(body.value(QStringLiteral("cityId"))));
  if (!city) return kBadCity;
  // Runs for each kind, but checks only the keys that are present. A key sent as null is present:
  // it is looked up as id 0.
  for (const char* key : {"certificatePictureId", "vehicleCardPictureId", "profilePictureId", "pictureId"}) {
    if (body.contains(QLatin1String(key)) && !ctx.store().byId(QStringLiteral("pictures"), asId(body.value(QLatin1String(key)))))
      return kUnknownPicture;
  }
  switch (kind) {
    case Kind::Driver:
      if (text(body, "vehicle").isEmpty() || text(body, "licensePlateNumber").isEmpty()) return kNoVehicle;
      // Presence is enough here, because the loop above has already found each picture id that was
      // sent.
      if (!body.contains(QStringLiteral("certificatePictureId")) || !body.contains(QStringLiteral("vehicleCardPictureId")))
        return kNoDocuments;
      break;
    case Kind::Store: {
      const auto type = ctx.store().byId(QStringLiteral("codes"), asId(body.value(QStringLiteral("typeId"))));
      // Only an explicit false rules a type out; a code without "active" passes. The group is
      // checked because "codes" holds other groups under ids of the same collection.
      if (!type || type->value(QStringLiteral("codeGroupLabel")).toString() != QLatin1String("Store_Type") ||
          type->value(QStringLiteral("active")) == QJsonValue(false))
        return kBadStoreType;
      if (text(body, "address").isEmpty()) return kNoAddress;
      break;
    }
    case Kind::Companion:
      if (text(body, "addressValue").isEmpty()) return kNoAddress;
      // The neighbourhood is optional, but one that is sent must lie in the city found above.
      if (body.contains(QStringLiteral("neighborhoodId"))) {
        const auto place = ctx.store().byId(QStringLiteral("neighborhoods"), asId(body.value(QStringLiteral("neighborhoodId"))));
        if (!place || asId(place->value(QStringLiteral("cityId"))) != Store::idOf(*city)) return kBadNeighborhood;
      }
      break;
  }
  return {};
}

HttpResponse fileRequest(RouteContext& ctx, Kind kind, const QString& kindName) {
  const QJsonObject body = ctx.body();
  if (const QString problem = problemOf(ctx, kind, body); !problem.isEmpty()) return refused(problem);
  QJsonObject row = body;
  // These inserts come after the copy of the body so that they overwrite keys of the same name: a
  // body with "status" set to "approved" is still stored as "pending".
  row.insert(QStringLiteral("kind"), kindName);
  row.insert(QStringLiteral("account"), ctx.accountName());
  row.insert(QStringLiteral("userId"), ctx.account().value(QStringLiteral("userId")));
  row.insert(QStringLiteral("status"), QStringLiteral("pending"));
  row.insert(QStringLiteral("createdAtMs"), ctx.nowMs());
  const auto earlier = ctx.store().first(kCollection, [&](const QJsonObject& r) {
    return r.value(QStringLiteral("account")).toString() == ctx.accountName() && r.value(QStringLiteral("kind")).toString() == kindName;
  });
  qint64 id = 0;
  if (earlier) {
    id = Store::idOf(*earlier);
    // The old row is removed, not patched, so fields that the new request leaves out do not
    // survive from the earlier one. The new row is handed in with the old id.
    ctx.store().remove(kCollection, id);
    row.insert(QStringLiteral("id"), id);
  }
  id = Store::idOf(ctx.store().insert(kCollection, row));
  return ok(QJsonObject{{QStringLiteral("id"), id}}, kSaved);
}

}  // namespace

void registerOnboardingRequestRoutes(const Routes& routes) {
  // The Kind and the text must be kept in step by hand. The Kind picks the rules, while the text
  // is stored and used to find an earlier request, so with a changed text, rows stored under the
  // old one would no longer be found and replaced.
  routes.api.post(QStringLiteral("/api/EndUser/Store"), [](RouteContext& ctx) { return fileRequest(ctx, Kind::Store, QStringLiteral("store")); });
  routes.api.post(QStringLiteral("/api/EndUser/Driver"), [](RouteContext& ctx) { return fileRequest(ctx, Kind::Driver, QStringLiteral("driver")); });
  routes.api.post(QStringLiteral("/api/EndUser/Companion"),
                  [](RouteContext& ctx) { return fileRequest(ctx, Kind::Companion, QStringLiteral("companion")); });
}

}  // namespace brivel::backend
