/*
 * Holds the rules of the profile wizard apart from its widgets. A RoleProfileForm is filled from a
 * stored profile or from a seed record, checked step by step, turned into the request body, and
 * summed up in lines for review. The role's RoleWizardTexts run through most of this: their switch
 * list decides which delivery modes count in the check, which keys the body carries and what the
 * methods line names. Validation comes before the body, because the body puts 0 or null where a
 * value is missing and reports no error.
 */
#include "app/features/role_panel/domain/role_profile_wizard.h"

#include <QJsonArray>

#include "app/core/utils/digits.h"
#include "app/core/utils/json_read.h"
#include "app/features/role_panel/domain/role_texts.h"

namespace brivel {

namespace {

// Shared by the clinic's and the trainer's switches; the groomer has its own word. It is built
// during static initialisation, so the text sets must not be asked for from another file's static
// initialiser.
const QString kOff = QStringLiteral("خاموش");

RoleWizardTexts clinicTexts() {
  RoleWizardTexts t;
  t.confirmationKind = QStringLiteral("clinic");
  t.createLabel = QStringLiteral("ثبت کلینیک");
  t.introHeading = QStringLiteral("کلینیک شما چه نامی دارد؟");
  t.introHint = QStringLiteral("این نام و لوگو را مشتری‌ها در فهرست کلینیک‌ها می‌بینند.");
  t.logoCaption = QStringLiteral("اینجا را بزنید و لوگو یا عکس کلینیک را انتخاب کنید");
  t.cropTitle = QStringLiteral("برش لوگو یا تصویر کلینیک");
  t.nameLabel = QStringLiteral("نام کلینیک");
  t.nameHint = QStringLiteral("مثال: کلینیک دامپزشکی پت‌لند");
  t.summaryHint = QStringLiteral("یک جمله درباره‌ی کلینیک شما");
  t.locationHeading = QStringLiteral("کلینیک کجاست؟");
  t.locationHint = QStringLiteral("مشتری‌ها کلینیک‌ها را بر اساس شهر و نزدیکی پیدا می‌کنند؛ موقعیت دقیق روی نقشه الزامی است.");
  t.aboutLabel = QStringLiteral("درباره‌ی کلینیک");
  t.nameEmpty = QStringLiteral("نام کلینیک را بنویسید.");
  t.nameTooLong = QStringLiteral("نام کلینیک حداکثر ۲۰۰ نویسه است.");
  t.phoneMissing = QStringLiteral("شماره‌ی تماس کلینیک را وارد کنید.");
  t.pointMissing = QStringLiteral("موقعیت کلینیک را روی نقشه مشخص کنید.");
  t.noMethod = QStringLiteral("حداقل یکی از شیوه‌های آنلاین، در مرکز یا در محل مشتری را فعال کنید.");
  t.zoneTitle = QStringLiteral("محدوده‌ی خدمت در محل مشتری");
  t.capacityTitle = QStringLiteral("ظرفیت همزمان");
  t.capacityReviewLabel = QStringLiteral("ظرفیت همزمان");
  // Each entry joins a form mode to the JSON key it is saved under, then its title and the on and
  // off texts. The order of the entries is the order in which roleMethodsLine names the modes.
  t.switches = {{RoleModeKey::online, QStringLiteral("serviceOnline"), QStringLiteral("آنلاین"),
                 QStringLiteral("فعال؛ ویزیت و مشاوره‌ی آنلاین (چت و تماس)"), kOff},
                {RoleModeKey::inPerson, QStringLiteral("serviceInPerson"), QStringLiteral("در مرکز"), QStringLiteral("فعال؛ مراجعه‌ی مشتری به کلینیک"), kOff},
                {RoleModeKey::atHome, QStringLiteral("serviceAtHome"), QStringLiteral("در محل مشتری"), QStringLiteral("فعال؛ رفتن شما به محل مشتری"), kOff}};
  t.created = QStringLiteral("کلینیک ثبت شد؛ بعد از تأیید مدیر بریول فعال می‌شود.");
  t.resubmitTitle = QStringLiteral("ارسال دوباره برای بررسی");
  t.resubmitMessage = QStringLiteral("با ذخیره‌ی تغییرات، کلینیک تا تأیید دوباره‌ی مدیر بریول برای مشتری نمایش داده نمی‌شود.");
  t.resubmitConfirm = QStringLiteral("ذخیره و ارسال");
  t.reviewHint = QStringLiteral("بعد از ثبت، مدیر بریول مشخصات را بررسی می‌کند. بعد از تأیید، می‌توانید کلینیک را فعال کنید.");
  return t;
}

RoleWizardTexts coachTexts() {
  RoleWizardTexts t;
  t.confirmationKind = QStringLiteral("coach");
  t.createLabel = QStringLiteral("ثبت مربی");
  t.introHeading = QStringLiteral("مربی شما چه نامی دارد؟");
  t.introHint = QStringLiteral("این نام و لوگو را مشتری‌ها در فهرست مربی‌ها می‌بینند.");
  t.logoCaption = QStringLiteral("اینجا را بزنید و لوگو یا عکس مربی را انتخاب کنید");
  t.cropTitle = QStringLiteral("برش لوگو یا تصویر مربی");
  t.nameLabel = QStringLiteral("نام مربی");
  t.nameHint = QStringLiteral("مثال: مربی رفتار حیوانات");
  t.summaryHint = QStringLiteral("یک جمله درباره‌ی مربی شما");
  t.locationHeading = QStringLiteral("مربی کجاست؟");
  t.locationHint = QStringLiteral("مشتری‌ها مربی‌ها را بر اساس شهر و نزدیکی پیدا می‌کنند؛ موقعیت دقیق روی نقشه الزامی است.");
  t.aboutLabel = QStringLiteral("درباره‌ی مربی");
  t.nameEmpty = QStringLiteral("نام مربی را بنویسید.");
  t.nameTooLong = QStringLiteral("نام مربی حداکثر ۲۰۰ نویسه است.");
  t.phoneMissing = QStringLiteral("شماره‌ی تماس مربی را وارد کنید.");
  t.pointMissing = QStringLiteral("موقعیت مربی را روی نقشه مشخص کنید.");
  t.noMethod = QStringLiteral("حداقل یکی از شیوه‌های پانسیون آموزشی، در محل مشتری یا آنلاین را فعال کنید.");
  t.zoneTitle = QStringLiteral("محدوده‌ی خدمت در محل مشتری");
  t.capacityTitle = QStringLiteral("ظرفیت همزمان نوبت‌های ساعتی");
  t.capacityReviewLabel = QStringLiteral("ظرفیت نوبت‌های ساعتی");
  // Boarding comes first for a trainer. It uses the same inPerson key and the same wire key as the
  // clinic's venue visit; only the wording and the capacity rules set it apart.
  t.switches = {{RoleModeKey::inPerson, QStringLiteral("serviceInPerson"), QStringLiteral("پانسیون آموزشی (در مرکز)"),
                 QStringLiteral("فعال؛ پت چند روز پیش شما می‌ماند و آموزش می‌بیند"), kOff},
                {RoleModeKey::atHome, QStringLiteral("serviceAtHome"), QStringLiteral("در محل مشتری"), QStringLiteral("فعال؛ رفتن شما به محل مشتری"), kOff},
                {RoleModeKey::online, QStringLiteral("serviceOnline"), QStringLiteral("آنلاین"), QStringLiteral("فعال؛ جلسه‌ی آنلاین (چت و تماس)"), kOff}};
  t.created = QStringLiteral("مربی ثبت شد؛ بعد از تأیید مدیر بریول فعال می‌شود.");
  t.resubmitTitle = QStringLiteral("ارسال دوباره برای بررسی");
  t.resubmitMessage = QStringLiteral("با ذخیره‌ی تغییرات، مربی تا تأیید دوباره‌ی مدیر بریول برای مشتری نمایش داده نمی‌شود.");
  t.resubmitConfirm = QStringLiteral("ذخیره و ارسال");
  t.reviewHint = QStringLiteral("بعد از ثبت، مدیر بریول مشخصات را بررسی می‌کند. بعد از تأیید، می‌توانید مربی را فعال کنید.");
  return t;
}

RoleWizardTexts groomerTexts() {
  RoleWizardTexts t;
  t.confirmationKind = QStringLiteral("groomer");
  t.createLabel = QStringLiteral("ثبت آرایشگاه");
  t.introHeading = QStringLiteral("آرایشگاه شما چه نامی دارد؟");
  t.introHint = QStringLiteral("این نام و لوگو را مشتری‌ها در فهرست آرایشگاه‌ها می‌بینند.");
  t.logoCaption = QStringLiteral("اینجا را بزنید و لوگو یا عکس آرایشگاه را انتخاب کنید");
  t.cropTitle = QStringLiteral("برش لوگو یا تصویر آرایشگاه");
  t.nameLabel = QStringLiteral("نام آرایشگاه");
  t.nameHint = QStringLiteral("مثال: گرومینگ پت‌لند");
  t.summaryHint = QStringLiteral("یک جمله درباره‌ی آرایشگاه شما");
  t.locationHeading = QStringLiteral("آرایشگاه کجاست؟");
  t.locationHint = QStringLiteral("مشتری‌ها آرایشگاه‌ها را بر اساس شهر و نزدیکی پیدا می‌کنند؛ موقعیت دقیق روی نقشه الزامی است.");
  t.aboutLabel = QStringLiteral("درباره‌ی آرایشگاه");
  t.nameEmpty = QStringLiteral("نام آرایشگاه را بنویسید.");
  t.nameTooLong = QStringLiteral("نام آرایشگاه حداکثر ۲۰۰ نویسه است.");
  t.phoneMissing = QStringLiteral("شماره‌ی تماس آرایشگاه را وارد کنید.");
  t.pointMissing = QStringLiteral("موقعیت آرایشگاه را روی نقشه مشخص کنید.");
  t.noMethod = QStringLiteral("حداقل یکی از «در آرایشگاه» یا «در منزل مشتری» را فعال کنید.");
  t.zoneTitle = QStringLiteral("محدوده‌ی سرویس در منزل");
  t.capacityTitle = QStringLiteral("ظرفیت همزمان");
  t.capacityReviewLabel = QStringLiteral("ظرفیت همزمان");
  const QString on = QStringLiteral("فعال");
  const QString off = QStringLiteral("غیرفعال");
  // There is no online entry, so a groomer's body has no "serviceOnline" key and an online flag
  // left on in the form does not satisfy the check for at least one method. The venue flag is
  // saved as "serviceInSalon" here.
  t.switches = {{RoleModeKey::inPerson, QStringLiteral("serviceInSalon"), QStringLiteral("در آرایشگاه"), on, off},
                {RoleModeKey::atHome, QStringLiteral("serviceAtHome"), QStringLiteral("در منزل مشتری"), on, off}};
  t.created = QStringLiteral("آرایشگاه ثبت شد؛ بعد از تأیید مدیر بریول فعال می‌شود.");
  // The groomer's dialog has the title and the confirm label the other way round.
  t.resubmitTitle = QStringLiteral("ذخیره و ارسال");
  t.resubmitMessage = QStringLiteral("با ذخیره‌ی تغییرات، آرایشگاه تا تأیید دوباره‌ی مدیر بریول برای مشتری نمایش داده نمی‌شود.");
  t.resubmitConfirm = QStringLiteral("ارسال دوباره برای بررسی");
  t.reviewHint = QStringLiteral("بعد از ثبت، مدیر بریول مشخصات را بررسی می‌کند. بعد از تأیید، می‌توانید آرایشگاه را فعال کنید.");
  return t;
}

// Reads digits of any set the converter knows, so "۱۲" and " 12 " both give 12. Empty text,
// "12.5", letters and numbers too large for 64 bits give none. Negative numbers pass, so callers
// check the range themselves.
std::optional<qint64> wholeNumber(const QString& text) {
  bool ok = false;
  const qint64 value = toLatinDigits(text.trimmed()).toLongLong(&ok);
  return ok ? std::optional(value) : std::nullopt;
}

QJsonArray ids(const QList<qint64>& list) {
  QJsonArray out;
  for (const qint64 id : list) out.append(id);
  return out;
}

// A seed or stored value as text, trimmed, without the word "null".
QString cleaned(const QJsonValue& value) {
  // Fifteen significant digits keep a number stored as JSON readable as typed: 9121234567 stays
  // "9121234567", where the default six digits would give "9.12123e+09".
  QString text = value.isDouble() ? QString::number(value.toDouble(), 'g', 15) : jsonText(value);
  // The trim comes after the removal, so " null " ends up empty as well.
  return text.remove(QStringLiteral("null")).trimmed();
}

// Takes the id from the flat key, and only when that gives none from the "id" inside the nested
// object: {"state": {"id": 8}} gives 8. A nested value that is not an object reads as an empty
// one. The result 0 means no id was found.
int seedId(const QJsonObject& seed, const char* flat, const char* nested) {
  if (const std::optional<qint64> id = jsonPositiveId(seed.value(QLatin1String(flat)))) return int(*id);
  return int(jsonPositiveId(seed.value(QLatin1String(nested)).toObject().value(QLatin1String("id"))).value_or(0));
}

}  // namespace

const RoleWizardTexts& roleWizardTexts(const RolePanelDescriptor& descriptor) {
  // The three sets are built once, on the first call, and live until the program ends, so callers
  // can hold the reference. A role without a case of its own gets the clinic's set.
  static const RoleWizardTexts clinic = clinicTexts();
  static const RoleWizardTexts coach = coachTexts();
  static const RoleWizardTexts groomer = groomerTexts();
  switch (descriptor.role) {
    case RolePanelRole::coach: return coach;
    case RolePanelRole::groomer: return groomer;
    case RolePanelRole::clinic: break;
  }
  return clinic;
}

const QList<RoleCentreType>& roleCentreTypes() {
  // The order matters: roleCentreTypesLine lists labels in this order and shows the first one when
  // nothing is chosen. The body sends kDefaultCentreType in that case, so the first entry and that
  // constant must name the same type.
  static const QList<RoleCentreType> types{{40, QStringLiteral("کلینیک")}, {42, QStringLiteral("آزمایشگاه")}, {44, QStringLiteral("پرستار")}};
  return types;
}

// Lets the switch lists address the three flags by key. The venue is the single field inVenue,
// whichever wire key the role saves it under. The return after the switch only serves a value
// outside the enum.
bool RoleProfileForm::method(RoleModeKey key) const {
  switch (key) {
    case RoleModeKey::online: return online;
    case RoleModeKey::inPerson: return inVenue;
    case RoleModeKey::atHome: return atHome;
  }
  return false;
}

void RoleProfileForm::setMethod(RoleModeKey key, bool on) {
  switch (key) {
    case RoleModeKey::online: online = on; break;
    case RoleModeKey::inPerson: inVenue = on; break;
    case RoleModeKey::atHome: atHome = on; break;
  }
}

// Compares the ids alone, so two zones that differ only in the names they carry count as the same
// zone.
bool operator==(const RoleZone& a, const RoleZone& b) {
  return a.stateId == b.stateId && a.cityId == b.cityId && a.neighborhoodId == b.neighborhoodId;
}

// Field by field, so a new form field has to be added here or a change to it goes unnoticed. The
// flags uploading and zonesUnknown are left out: they describe loading, not content. Texts are
// compared untrimmed, so a trailing space makes two forms differ although the body would be the
// same. Lists must match in order too.
bool RoleProfileForm::operator==(const RoleProfileForm& o) const {
  return name == o.name && phone == o.phone && summary == o.summary && address == o.address && description == o.description &&
         regulations == o.regulations && year == o.year && license == o.license && instagram == o.instagram && website == o.website &&
         boardingCapacity == o.boardingCapacity && state == o.state && city == o.city && latitude == o.latitude &&
         longitude == o.longitude && typeIds == o.typeIds && online == o.online && inVenue == o.inVenue && atHome == o.atHome &&
         parking == o.parking && waitingRoom == o.waitingRoom && camera == o.camera && maxPets == o.maxPets && petIds == o.petIds &&
         zones == o.zones && zonesSkipped == o.zonesSkipped && pictureId == o.pictureId && backgroundPictureId == o.backgroundPictureId;
}

// Blank or unreadable text becomes 0, which means no limit. The range is not checked here but in
// step 2 of the validation.
qint64 boardingCapacityValue(const QString& text) { return wholeNumber(text).value_or(0); }

// Returns the first problem of one step as the message to show, or none when the step passes. The
// order of the checks therefore decides which message the user sees first. Step numbers start at
// 0.
std::optional<QString> validateRoleProfileStep(const RolePanelDescriptor& d, const RoleProfileForm& f, int step) {
  const RoleWizardTexts& t = roleWizardTexts(d);
  switch (step) {
    case 0:
      // The body sends only a picture id the form already holds, so the step waits until the
      // upload has ended.
      if (f.uploading) return QStringLiteral("کمی صبر کنید تا آپلود تصویر تمام شود.");
      if (f.name.trimmed().isEmpty()) return t.nameEmpty;
      // Measured after trimming, as the body sends it: 200 characters pass and 201 do not. QString
      // counts UTF-16 units, so a character outside the basic plane, such as most emoji, counts as
      // two.
      if (f.name.trimmed().size() > 200) return t.nameTooLong;
      if (f.phone.trimmed().size() > 40) return QStringLiteral("شماره‌ی تماس حداکثر ۴۰ نویسه است.");
      // The minimum applies to the normalised number, which is what the body sends, while the
      // maximum above applies to the text as typed. An empty field ends here too, with the message
      // for a missing number.
      if (normalizeMobile(f.phone).size() < 8) return t.phoneMissing;
      return std::nullopt;
    case 1:
      if (!f.state || !f.city) return QStringLiteral("استان و شهر را انتخاب کنید.");
      if (f.address.trimmed().isEmpty()) return QStringLiteral("نشانی را وارد کنید.");
      // Both halves are needed. The body would write a missing one as 0, and a profile read back
      // with the point 0, 0 has no location.
      if (!f.latitude || !f.longitude) return t.pointMissing;
      return std::nullopt;
    case 2: {
      bool any = false;
      // Only the modes the role has a switch for are counted, not all three flags of the form.
      for (const RoleMethodSwitch& s : t.switches) any = any || f.method(s.key);
      if (!any) return t.noMethod;
      // The capacity matters only while boarding is on. Blank is allowed and later saved as 0, no
      // limit; 0 and 1000 pass, while 1001, -1 and "12.5" are refused.
      if (d.trainingBoarding && f.inVenue && !f.boardingCapacity.trimmed().isEmpty()) {
        const std::optional<qint64> capacity = wholeNumber(f.boardingCapacity);
        if (!capacity || *capacity < 0 || *capacity > 1000) return QStringLiteral("ظرفیت پانسیون آموزشی باید عددی بین ۰ تا ۱۰۰۰ باشد.");
      }
      // Zones that could not be read are not known to be missing.
      if (f.atHome && f.zones.isEmpty() && !f.zonesSkipped && !f.zonesUnknown)
        return QStringLiteral("شهرهای محدوده‌ی خدمت را اضافه کنید یا «فعلاً نمی‌خواهم وارد کنم» را بزنید.");
      return std::nullopt;
    }
    case 3: {
      // The year is optional, but a filled field must hold a whole number in range: 1402 and 2023
      // pass, 140 and "abc" do not.
      if (!f.year.trimmed().isEmpty()) {
        const std::optional<qint64> year = wholeNumber(f.year);
        if (!year || *year < 1300 || *year > 2200) return QStringLiteral("سال تأسیس یا شروع فعالیت باید بین ۱۳۰۰ و ۲۲۰۰ باشد.");
      }
      // The licence and the two links are optional, so they have an upper length and nothing else;
      // their form is not checked.
      if (f.license.trimmed().size() > 100) return QStringLiteral("شماره‌ی مجوز حداکثر ۱۰۰ نویسه است.");
      if (f.instagram.trimmed().size() > 300 || f.website.trimmed().size() > 300) return QStringLiteral("نشانی‌ها حداکثر ۳۰۰ نویسه‌اند.");
      return std::nullopt;
    }
    // A step without rules, such as one past the last form page, passes.
    default: return std::nullopt;
  }
}

// Writes the form as it stands and expects the steps to have passed. The form's zones and petIds
// are not part of this body.
QJsonObject roleProfileBody(const RolePanelDescriptor& d, const RoleProfileForm& f, bool creating) {
  const RoleWizardTexts& t = roleWizardTexts(d);
  QJsonObject body;
  body.insert(QStringLiteral("name"), f.name.trimmed());
  body.insert(QStringLiteral("phone"), normalizeMobile(f.phone));
  body.insert(QStringLiteral("summary"), f.summary.trimmed());
  body.insert(QStringLiteral("description"), f.description.trimmed());
  body.insert(QStringLiteral("regulations"), f.regulations.trimmed());
  // The key is sent even without a year, as null. Were it left out, a save that starts from the
  // stored record would keep the old year after the user cleared the field.
  const std::optional<qint64> year = f.year.trimmed().isEmpty() ? std::nullopt : wholeNumber(f.year);
  body.insert(QStringLiteral("establishedYear"), year ? QJsonValue(*year) : QJsonValue(QJsonValue::Null));
  body.insert(QStringLiteral("licenseNumber"), f.license.trimmed());
  body.insert(QStringLiteral("instagramUrl"), f.instagram.trimmed());
  body.insert(QStringLiteral("websiteUrl"), f.website.trimmed());
  body.insert(QStringLiteral("addressValue"), f.address.trimmed());
  // 0 stands for no choice; step 1 refuses a form without a state and a city.
  body.insert(QStringLiteral("stateId"), f.state ? f.state->id : 0);
  body.insert(QStringLiteral("cityId"), f.city ? f.city->id : 0);
  // x is the longitude and y the latitude, as in the seed: latitude 35.7 and longitude 51.4 become
  // {"x": 51.4, "y": 35.7}. Swapping them would move the point on the map.
  body.insert(QStringLiteral("location"), QJsonObject{{QStringLiteral("x"), f.longitude.value_or(0)}, {QStringLiteral("y"), f.latitude.value_or(0)}});
  // Only a role with centre types gets this key, and its list is not empty: without a choice it
  // holds the default type.
  if (d.centreTypes) body.insert(QStringLiteral("typeIds"), ids(f.typeIds.isEmpty() ? QList<qint64>{kDefaultCentreType} : f.typeIds));
  // Modes that are off are sent as false, not left out, so switching one off reaches the record.
  for (const RoleMethodSwitch& s : t.switches) body.insert(s.wireKey, f.method(s.key));
  // Sent only for a new profile. On an edit these keys stay out of the body, so it does not set an
  // existing pickup offer back to false and 0.
  if (d.pickupFlag && creating) {
    body.insert(QStringLiteral("pickupAvailable"), false);
    body.insert(QStringLiteral("pickupFee"), 0);
  }
  body.insert(QStringLiteral("hasParking"), f.parking);
  body.insert(QStringLiteral("hasWaitingRoom"), f.waitingRoom);
  body.insert(QStringLiteral("hasCamera"), f.camera);
  body.insert(QStringLiteral("maxConcurrentPets"), f.maxPets);
  if (d.trainingBoarding) body.insert(QStringLiteral("boardingCapacity"), boardingCapacityValue(f.boardingCapacity));
  // Without an id the key is left out, not sent as null, so a form that holds no picture does not
  // ask for one to be removed.
  if (f.pictureId) body.insert(QStringLiteral("pictureId"), *f.pictureId);
  if (f.backgroundPictureId) body.insert(QStringLiteral("backgroundPictureId"), *f.backgroundPictureId);
  return body;
}

// Fills the form from a stored profile. The state, the city and the zones are not set here: the
// form keeps state and city as lookup options while the profile has only their ids, so the caller
// has to add them before step 1 can pass.
void applyRoleProfile(const RolePanelDescriptor& d, const RoleProfile& p, RoleProfileForm& f) {
  f.name = p.name;
  f.phone = p.phone;
  f.summary = p.summary;
  f.address = p.addressValue;
  f.description = p.description;
  f.regulations = p.regulations;
  // Numbers are shown in Persian digits; the rules read any digit set.
  f.year = toPersianDigits(cleaned(p.raw.value(QLatin1String("establishedYear"))));
  f.license = cleaned(p.raw.value(QLatin1String("licenseNumber")));
  f.instagram = cleaned(p.raw.value(QLatin1String("instagramUrl")));
  f.website = cleaned(p.raw.value(QLatin1String("websiteUrl")));
  // No limit is shown as "۰". For a role without boarding the field keeps what it had.
  if (d.trainingBoarding) f.boardingCapacity = toPersianDigits(QString::number(p.boardingCapacity));
  f.latitude = p.latitude;
  f.longitude = p.longitude;
  // Drops repeated ids and keeps the first of each, so 40, 42, 40 becomes 40, 42 in an empty form.
  // Ids the form already holds stay.
  for (const qint64 id : p.typeIds)
    if (!f.typeIds.contains(id)) f.typeIds.append(id);
  f.online = p.serviceOnline;
  f.inVenue = p.serviceInVenue;
  f.atHome = p.serviceAtHome;
  f.parking = p.hasParking;
  f.waitingRoom = p.hasWaitingRoom;
  f.camera = p.hasCamera;
  // A negative stored value becomes 0, which reads as no overall limit. The template argument is
  // needed because 0 is an int and the other operand a qint64.
  f.maxPets = std::max<qint64>(0, p.maxConcurrentPets);
  f.pictureId = p.pictureId;
  f.backgroundPictureId = p.backgroundPictureId;
  // Cleared first, so applying a profile again replaces the list. The ids come from the raw
  // record, as the profile has no field for them; entries that are not numbers and repeats are
  // dropped: 3, "4", 3 becomes 3. A missing key leaves the list empty.
  f.petIds.clear();
  for (const QJsonValue& v : p.raw.value(QLatin1String("petIds")).toArray())
    if (v.isDouble() && !f.petIds.contains(qint64(v.toDouble()))) f.petIds.append(qint64(v.toDouble()));
}

// Needs no lookup lists, so the state can be known before its cities are loaded for applyRoleSeed.
// 0 means the seed names no state.
int roleSeedStateId(const QJsonObject& seed) { return seedId(seed, "stateId", "state"); }

// Fills a form from a loose record. The text fields, the state and the city are replaced whatever
// the seed holds; the map point, the picture and imageUrl change only when the seed has a usable
// value. The other fields, such as modes and facilities, are left alone.
void applyRoleSeed(const QJsonObject& seed, const QList<CompanionLookupOption>& states, const QList<CompanionLookupOption>& cities,
                   RoleProfileForm& f, std::optional<QString>* imageUrl) {
  f.name = cleaned(seed.value(QLatin1String("name")));
  f.phone = cleaned(seed.value(QLatin1String("phone")));
  if (f.phone.isEmpty()) f.phone = cleaned(seed.value(QLatin1String("mobile")));
  f.address = cleaned(seed.value(QLatin1String("addressValue")));
  if (f.address.isEmpty()) f.address = cleaned(seed.value(QLatin1String("address")));
  f.summary = cleaned(seed.value(QLatin1String("summary")));
  f.description = cleaned(seed.value(QLatin1String("description")));
  const QJsonObject location = seed.value(QLatin1String("location")).toObject();
  // Both coordinates must be JSON numbers. Half a point, or coordinates given as text, leaves the
  // form's point as it was.
  if (location.value(QLatin1String("x")).isDouble() && location.value(QLatin1String("y")).isDouble()) {
    f.longitude = location.value(QLatin1String("x")).toDouble();
    f.latitude = location.value(QLatin1String("y")).toDouble();
  }
  const int stateId = roleSeedStateId(seed);
  const int cityId = seedId(seed, "cityId", "city");
  // The reset is needed because the loops below fill only an empty choice: an earlier one would
  // otherwise block the seed's. If an id appears twice the first option wins, and an id that is
  // not in the list leaves the field unset.
  f.state.reset();
  f.city.reset();
  for (const CompanionLookupOption& s : states)
    if (s.id == stateId && !f.state) f.state = s;
  for (const CompanionLookupOption& c : cities)
    if (c.id == cityId && !f.city) f.city = c;
  // "iconId" is read only when the "pictureId" key is absent. A seed that has the key with null
  // therefore gives no picture instead of falling back to the icon.
  std::optional<qint64> picture = jsonPositiveId(seed.value(QLatin1String("pictureId")));
  if (!seed.contains(QLatin1String("pictureId"))) picture = jsonPositiveId(seed.value(QLatin1String("iconId")));
  if (picture) f.pictureId = picture;
  const QString url = jsonText(seed.value(QLatin1String("_resolvedImageUrl"))).trimmed();
  // Callers that do not want the address may pass null; without an address in the seed their value
  // stays untouched.
  if (imageUrl && !url.isEmpty()) *imageUrl = url;
}

// Lists the modes that are on, in switch order. Boarding carries its capacity: "12" adds " (۱۲ پت
// مقیم)", while blank or 0 adds " (بدون سقف)".
QString roleMethodsLine(const RolePanelDescriptor& d, const RoleProfileForm& f) {
  QStringList parts;
  for (const RoleMethodSwitch& s : roleWizardTexts(d).switches) {
    if (!f.method(s.key)) continue;
    if (d.trainingBoarding && s.key == RoleModeKey::inPerson) {
      const qint64 capacity = boardingCapacityValue(f.boardingCapacity);
      parts.append(s.title + QStringLiteral(" (") + (capacity > 0 ? faNumber(double(capacity)) + QStringLiteral(" پت مقیم") : QStringLiteral("بدون سقف")) +
                   QStringLiteral(")"));
    } else {
      parts.append(s.title);
    }
  }
  return parts.join(QStringLiteral("، "));
}

QString rolePointLine(const RoleProfileForm& f) {
  if (!f.latitude || !f.longitude) return {};
  // Latitude first, the reverse of the x, y order in the body, with five decimals: 35.7 is shown
  // as 35.70000.
  return QStringLiteral("ثبت شد (") + QString::number(*f.latitude, 'f', 5) + QStringLiteral("، ") + QString::number(*f.longitude, 'f', 5) +
         QStringLiteral(")");
}

QString roleZonesLine(const RoleProfileForm& f) {
  // This must come before the empty check: a list that could not be read is empty too, and would
  // be shown as postponed by the user.
  if (f.zonesUnknown) return QStringLiteral("دریافت نشد؛ بدون تغییر می‌ماند");
  if (f.zones.isEmpty()) return QStringLiteral("بعداً وارد می‌کنم (بیشتر ← محدوده خدمت)");
  QStringList labels;
  for (const RoleZone& zone : f.zones) labels.append(zone.label());
  return labels.join(QStringLiteral("، "));
}

// Empty when no facility is on. The camera has a longer label here than on the profile page's
// chips.
QString roleFacilitiesLine(const RoleProfileForm& f) {
  QStringList parts;
  if (f.parking) parts.append(QStringLiteral("پارکینگ"));
  if (f.waitingRoom) parts.append(QStringLiteral("اتاق انتظار"));
  if (f.camera) parts.append(QStringLiteral("دوربین مداربسته"));
  return parts.join(QStringLiteral("، "));
}

QString roleCentreTypesLine(const RoleProfileForm& f) {
  QStringList parts;
  // Walks the table, not the form's list, so labels come in table order: 44, 40 gives "کلینیک،
  // پرستار". Ids the table does not know are skipped here, whereas roleCentreTypesText shows them
  // as "#<id>".
  for (const RoleCentreType& type : roleCentreTypes())
    if (f.typeIds.contains(type.id)) parts.append(type.label);
  return parts.isEmpty() ? roleCentreTypes().first().label : parts.join(QStringLiteral("، "));
}

// Only 0 means no overall limit; applyRoleProfile has already raised negative stored values to 0.
QString roleCapacityLine(qint64 maxPets) { return maxPets == 0 ? QStringLiteral("بدون سقف کلی") : faNumber(double(maxPets)); }

}  // namespace brivel
