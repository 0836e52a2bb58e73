/*
 * Turns a request to become a driver, store or companion from a choice of kind into the body that
 * is posted. The kind selects the texts, endpoint and picture slots; validateApplicationRequest
 * then checks the filled form and applicationRequestPayload builds the body from the same form.
 * The payload does no checks of its own and writes null for a missing id, so validation has to
 * come first. The wizard functions at the end work on the Persian service labels themselves, which
 * serve as identifiers as well as display text.
 */
#include "app/features/auth/domain/application_request.h"

#include <QJsonObject>
#include <QRegularExpression>

#include "app/core/utils/digits.h"

namespace brivel {

// The entries are function statics, so the returned reference stays valid after the call and
// callers need not copy it.
const RequestKindInfo& requestKindInfo(RequestKind kind) {
  static const RequestKindInfo driver{QStringLiteral("driver"), QStringLiteral("راننده (پتولان)"),
                                      QStringLiteral("حمل و نقل حیوانات خانگی با خودروی خودتان"), QStringLiteral("/api/EndUser/Driver")};
  static const RequestKindInfo store{QStringLiteral("store"), QStringLiteral("فروشگاه"),
                                     QStringLiteral("فروش محصولات برای صاحبان حیوانات خانگی"), QStringLiteral("/api/EndUser/Store")};
  static const RequestKindInfo companion{QStringLiteral("companion"), QStringLiteral("نماینده / کلینیک"),
                                         QStringLiteral("ارائه\u200cی خدمات دامپزشکی، مشاوره، مدرسه و پانسیون"),
                                         QStringLiteral("/api/EndUser/Companion")};
  switch (kind) {
    case RequestKind::driver: return driver;
    case RequestKind::store: return store;
    case RequestKind::companion: return companion;
  }
  // Reached only for a value outside the enumerators; a reference has to be returned even then.
  return store;
}

QList<RequestKind> allRequestKinds() { return {RequestKind::driver, RequestKind::store, RequestKind::companion}; }

QString requestKindRoute(RequestKind kind) { return QStringLiteral("/requests/") + requestKindInfo(kind).name; }

// The inverse of requestKindRoute's last segment: "store" gives the store kind, while "Store" or
// an empty text gives none.
std::optional<RequestKind> requestKindFromName(const QString& name) {
  for (RequestKind kind : allRequestKinds())
    if (requestKindInfo(kind).name == name) return kind;
  return std::nullopt;
}

// The keys must stay the same as those validateApplicationRequest and applicationRequestPayload
// pass to pictureId; a key changed only here would make an uploaded picture look missing there.
QList<RequestPictureSlot> requestPictureSlots(RequestKind kind) {
  switch (kind) {
    case RequestKind::driver:
      return {{QStringLiteral("certificatePictureId"), QStringLiteral("گواهینامه"), RequestPictureCrop::landscape},
              {QStringLiteral("vehicleCardPictureId"), QStringLiteral("کارت خودرو"), RequestPictureCrop::landscape},
              {QStringLiteral("profilePictureId"), QStringLiteral("عکس پروفایل (اختیاری)"), RequestPictureCrop::circle}};
    case RequestKind::store:
      return {{QStringLiteral("pictureId"), QStringLiteral("لوگو یا تصویر فروشگاه (اختیاری)"), RequestPictureCrop::square}};
    case RequestKind::companion:
      return {{QStringLiteral("pictureId"), QStringLiteral("تصویر مرکز (اختیاری)"), RequestPictureCrop::square}};
  }
  return {};
}

// --- The form --------------------------------------------------------------------------------

QString ApplicationRequestForm::phoneValue() const { return toLatinDigits(phone.trimmed()); }

// Making the digits Latin is what lets a number typed on a Persian keyboard pass isPhoneNumber,
// which accepts only 0 to 9.
QString ApplicationRequestForm::mobileValue() const { return toLatinDigits(mobile.trimmed()); }

bool ApplicationRequestForm::anyPictureUploading() const {
  for (const RequestPicture& picture : pictures)
    if (picture.uploading) return true;
  return false;
}

// None covers two cases alike: no entry under the key, and an entry whose upload has not produced
// an id.
std::optional<int> ApplicationRequestForm::pictureId(const QString& key) const {
  const auto it = pictures.find(key);
  return it == pictures.end() ? std::nullopt : it->id;
}

namespace {

// Latin digits only: the digits were made Latin before, and other scripts' digits are no number.
bool isPhoneNumber(const QString& value) {
  // An optional plus and 10 to 13 digits, with nothing between them: "09120000000" (11 digits) and
  // "+989120000000" (12) match, "0912 000 0000" does not because of its spaces. Static, so the
  // pattern is built once.
  static const QRegularExpression pattern(QStringLiteral("^\\+?[0-9]{10,13}$"));
  return pattern.match(value).hasMatch();
}

QJsonValue idOrNull(const std::optional<int>& id) { return id ? QJsonValue(*id) : QJsonValue(QJsonValue::Null); }

QJsonValue optionIdOrNull(const std::optional<CompanionLookupOption>& option) {
  return option ? QJsonValue(option->id) : QJsonValue(QJsonValue::Null);
}

}  // namespace

// The order of the checks decides which message the user sees, since the first broken rule returns
// at once. Rules shared by the kinds stand before and after the switch.
std::optional<QString> validateApplicationRequest(const ApplicationRequestForm& form) {
  // Comes first because a picture still on its way may have no id yet, and the payload would then
  // carry null for it.
  if (form.anyPictureUploading()) return QStringLiteral("کمی صبر کنید تا آپلود تصویر تمام شود.");
  if (form.name.trimmed().isEmpty()) return QStringLiteral("نام را وارد کنید.");
  const QString phone = form.phoneValue();
  switch (form.kind) {
    case RequestKind::companion:
      if (!isPhoneNumber(phone)) return QStringLiteral("شماره تلفن معتبر نیست.");
      break;
    case RequestKind::store: {
      const QString mobile = form.mobileValue();
      // A store may give either number. An empty mobile is accepted when the phone has text, but a
      // mobile that was typed must look like a number.
      if (phone.isEmpty() && mobile.isEmpty()) return QStringLiteral("حداقل یکی از تلفن یا موبایل را وارد کنید.");
      if (!mobile.isEmpty() && !isPhoneNumber(mobile)) return QStringLiteral("شماره موبایل معتبر نیست.");
      if (!form.storeType) return QStringLiteral("نوع فروشگاه را انتخاب کنید.");
      break;
    }
    case RequestKind::driver:
      if (!isPhoneNumber(phone)) return QStringLiteral("شماره تلفن معتبر نیست.");
      if (form.vehicle.trimmed().isEmpty()) return QStringLiteral("مدل خودرو را وارد کنید.");
      // The plate text is not parsed here; whoever fills the form has to keep plateComplete in
      // step with it.
      if (!form.plateComplete) return QStringLiteral("پلاک را کامل وارد کنید (دو رقم، حرف، سه رقم و کد شهر).");
      break;
  }
  if (!form.city) return QStringLiteral("شهر را انتخاب کنید.");
  // A driver is not asked for an address, and the driver's body has no key for one.
  if (form.kind != RequestKind::driver && form.address.trimmed().isEmpty()) return QStringLiteral("نشانی را وارد کنید.");
  if (form.kind == RequestKind::driver) {
    // Only these two pictures are compulsory. The profile picture, like the store and companion
    // pictures, is marked optional in its slot label and goes out as null without an id.
    if (!form.pictureId(QStringLiteral("certificatePictureId"))) return QStringLiteral("تصویر گواهینامه را بارگذاری کنید.");
    if (!form.pictureId(QStringLiteral("vehicleCardPictureId"))) return QStringLiteral("تصویر کارت خودرو را بارگذاری کنید.");
  }
  return std::nullopt;
}

// The result is a list of pairs rather than a QJsonObject, because QJsonObject sorts its keys and
// the order would be lost. The common keys come first and each kind appends its own.
RequestPayload applicationRequestPayload(const ApplicationRequestForm& form) {
  const QString summary = form.summary.trimmed();
  const QJsonValue summaryValue = summary.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(summary);
  // Both coordinates are needed, otherwise the location is null. x is the longitude and y the
  // latitude: latitude 35.7 with longitude 51.4 becomes {"x": 51.4, "y": 35.7}.
  const QJsonValue location = form.latitude && form.longitude
                                  ? QJsonValue(QJsonObject{{QStringLiteral("x"), *form.longitude}, {QStringLiteral("y"), *form.latitude}})
                                  : QJsonValue(QJsonValue::Null);
  RequestPayload body{{QStringLiteral("name"), form.name.trimmed()},
                      {QStringLiteral("phone"), form.phoneValue()},
                      {QStringLiteral("cityId"), optionIdOrNull(form.city)}};
  switch (form.kind) {
    case RequestKind::driver:
      // The driver's summary travels as "ownerDetail", where the other two kinds use "summary".
      body += {{QStringLiteral("vehicle"), form.vehicle.trimmed()},
               {QStringLiteral("licensePlateNumber"), form.plate.trimmed()},
               {QStringLiteral("certificatePictureId"), idOrNull(form.pictureId(QStringLiteral("certificatePictureId")))},
               {QStringLiteral("vehicleCardPictureId"), idOrNull(form.pictureId(QStringLiteral("vehicleCardPictureId")))},
               {QStringLiteral("profilePictureId"), idOrNull(form.pictureId(QStringLiteral("profilePictureId")))},
               {QStringLiteral("ownerDetail"), summaryValue}};
      break;
    case RequestKind::store:
      body += {{QStringLiteral("mobile"), form.mobileValue()},
               {QStringLiteral("address"), form.address.trimmed()},
               {QStringLiteral("typeId"), optionIdOrNull(form.storeType)},
               {QStringLiteral("location"), location},
               {QStringLiteral("pictureId"), idOrNull(form.pictureId(QStringLiteral("pictureId")))},
               {QStringLiteral("summary"), summaryValue}};
      break;
    case RequestKind::companion:
      // The companion's address key is "addressValue", not the store's "address".
      body += {{QStringLiteral("neighborhoodId"), optionIdOrNull(form.neighborhood)},
               {QStringLiteral("addressValue"), form.address.trimmed()},
               {QStringLiteral("location"), location},
               {QStringLiteral("pictureId"), idOrNull(form.pictureId(QStringLiteral("pictureId")))},
               {QStringLiteral("summary"), summaryValue}};
      break;
  }
  return body;
}

QString requestedServicesSummary(const QStringList& services) {
  if (services.isEmpty()) return {};
  return QStringLiteral("خدمات درخواستی: ") + services.join(QStringLiteral("، "));
}

// --- The wizard ------------------------------------------------------------------------------

QStringList requestServiceLabels() {
  // These texts are compared literally in orderedServices and providerServiceWizardRoute, so a
  // label reworded here must be reworded there too.
  return {QStringLiteral("کلینیک / دامپزشکی"), QStringLiteral("مربی"), QStringLiteral("پانسیون"), QStringLiteral("آرایشگاه"),
          QStringLiteral("مدرسه")};
}

// A provider can still ask for companion although RoleSelectionData::availableKinds leaves it out
// for them. It is appended last and never twice: {driver} becomes {driver, companion} for a
// provider.
QList<RequestKind> offeredRequestKinds(const QList<RequestKind>& available, bool isProvider) {
  QList<RequestKind> kinds = available;
  if (isProvider && !kinds.contains(RequestKind::companion)) kinds.append(RequestKind::companion);
  return kinds;
}

// Walks the fixed label list instead of `chosen`, so duplicates collapse and unknown labels drop
// out.
QStringList orderedServices(const QStringList& chosen) {
  QStringList ordered;
  for (const QString& label : requestServiceLabels())
    if (chosen.contains(label)) ordered.append(label);
  return ordered;
}

QString providerServiceWizardRoute(const QString& service) {
  if (service == QStringLiteral("کلینیک / دامپزشکی")) return QStringLiteral("/clinic/wizard");
  if (service == QStringLiteral("مربی")) return QStringLiteral("/coach/wizard");
  if (service == QStringLiteral("پانسیون")) return QStringLiteral("/pansion/wizard");
  if (service == QStringLiteral("آرایشگاه")) return QStringLiteral("/groomer/wizard");
  // The school wizard is also the answer for a label that matches none of the above.
  return QStringLiteral("/school/wizard");
}

}  // namespace brivel
