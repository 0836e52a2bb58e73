/*
 * Carries the centre's profile from a loaded record into editable texts and back into a request
 * body. fromJson reads the record and keeps it whole in raw, and the form's apply fills the texts
 * the user has not changed. prepareCompanionSettingsSave checks the form and builds the record to
 * send, whose toJson lays the edits over raw. After a save, holds compares a record read back with
 * the sent one, and settle makes a record's values the form's clean state. The picture checks
 * stand apart and use only size and leading bytes.
 */
#include "app/features/companion/domain/companion_settings_data.h"

#include <QJsonValue>

#include <algorithm>
#include <climits>
#include <cmath>

#include "app/core/utils/json_read.h"
#include "app/features/companion/domain/companion_json.h"

namespace brivel {
namespace {

using namespace companion_json;

std::optional<int> settingsId(const QJsonObject& record, const char* key) { return asNullableInt(record.value(QLatin1StringView(key))); }

// The fallback applies only when the lookup yields undefined; whatever else it yields goes through
// asBool.
bool settingsFlag(const QJsonObject& record, std::initializer_list<const char*> keys, bool missing) {
  const QJsonValue value = jsonValue(record, keys);
  return value.isUndefined() ? missing : asBool(value);
}

// A blank value inserts nothing, so the loaded scalar that toJson copied beforehand stays in the
// body.
void putText(QJsonObject& body, const char* key, const QString& value) {
  if (!value.trimmed().isEmpty()) body.insert(QLatin1StringView(key), value.trimmed());
}

void putId(QJsonObject& body, const char* key, std::optional<int> value) {
  if (value) body.insert(QLatin1StringView(key), *value);
}

// Counts Latin digits only, so Persian or Arabic-Indic ones must go through companionEnglishDigits
// first.
int settingsDigitCount(const QString& text) {
  int digits = 0;
  for (const QChar c : text)
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ++digits;
  return digits;
}

}  // namespace

CompanionSettingsData CompanionSettingsData::fromJson(const QJsonObject& record, int requestedId) {
  CompanionSettingsData d;
  const QJsonValue id = jsonValue(record, {"id"});
  // The 64-bit id is clamped before narrowing, so 3000000000 becomes 2147483647 instead of
  // wrapping to a negative number.
  d.id = id.isUndefined() ? requestedId : int(std::clamp<qint64>(asInt(id), INT_MIN, INT_MAX));
  d.name = text(record, {"name"});
  d.summary = text(record, {"summary"});
  d.description = text(record, {"description"});
  d.phone = text(record, {"phone"});
  d.addressValue = text(record, {"addressValue"});
  d.searchKey = text(record, {"searchKey"});
  d.referralCode = text(record, {"referralCode"});
  d.cityId = settingsId(record, "cityId");
  d.neighborhoodId = settingsId(record, "neighborhoodId");
  d.pictureId = settingsId(record, "pictureId");
  d.backgroundPictureId = settingsId(record, "backgroundPictureId");
  d.iconId = settingsId(record, "iconId");
  const QJsonObject location = asMap(record.value(QLatin1StringView("location")));
  // In the nested point y is the latitude and x the longitude. Each falls back to its flat key on
  // its own, so a record may supply one from either place.
  d.latitude = asDouble(jsonValue(location, {"y"}));
  if (!d.latitude) d.latitude = asDouble(jsonValue(record, {"latitude"}));
  d.longitude = asDouble(jsonValue(location, {"x"}));
  if (!d.longitude) d.longitude = asDouble(jsonValue(record, {"longitude"}));
  d.active = settingsFlag(record, {"active", "isActive"}, true);
  d.showToSite = settingsFlag(record, {"showToSite"}, true);
  d.approved = settingsFlag(record, {"approved", "approve", "isApproved"}, true);
  d.approvalValue = text(record, {"approvalValue"});
  d.isPersonal = settingsFlag(record, {"isPersonal"}, false);
  d.seoH1 = text(record, {"seoH1"});
  d.seoTitle = text(record, {"seoTitle"});
  d.seoMinDescription = text(record, {"seoMinDescription"});
  d.seoDescription = text(record, {"seoDescription"});
  d.seoPictureAlt = text(record, {"seoPictureAlt"});
  d.seoUrlText = text(record, {"seoUrlText"});
  d.seoCanonical = text(record, {"seoCanonical"});
  d.seoNoIndex = settingsFlag(record, {"seoNoIndex"}, false);
  d.seoNoFollow = settingsFlag(record, {"seoNoFollow"}, false);
  // toJson starts from this copy, which is how scalars that have no member here survive a save.
  d.raw = record;
  return d;
}

QJsonObject CompanionSettingsData::toJson() const {
  QJsonObject body;
  // Nested objects and arrays are not sent back; the map point is rebuilt below from the members.
  // This copy must come first, because the later inserts overwrite the loaded values.
  for (auto it = raw.begin(); it != raw.end(); ++it)
    if (!it.value().isObject() && !it.value().isArray()) body.insert(it.key(), it.value());
  body.insert(QStringLiteral("id"), id);
  putText(body, "name", name);
  putText(body, "summary", summary);
  putText(body, "description", description);
  putText(body, "phone", phone);
  putText(body, "addressValue", addressValue);
  putText(body, "searchKey", searchKey);
  putText(body, "referralCode", referralCode);
  putId(body, "cityId", cityId);
  putId(body, "neighborhoodId", neighborhoodId);
  putId(body, "pictureId", pictureId);
  putId(body, "backgroundPictureId", backgroundPictureId);
  if (raw.contains(QLatin1StringView("iconId"))) putId(body, "iconId", iconId);
  body.insert(QStringLiteral("active"), active);
  body.insert(QStringLiteral("showToSite"), showToSite || raw.value(QLatin1StringView("showToSite")) == QJsonValue(true));
  body.insert(QStringLiteral("approved"), approved);
  // Written only when true; otherwise the scalar copied from raw, if there was one, stands. The
  // two SEO flags below work the same way.
  if (isPersonal) body.insert(QStringLiteral("isPersonal"), true);
  putText(body, "seoH1", seoH1);
  putText(body, "seoTitle", seoTitle);
  putText(body, "seoMinDescription", seoMinDescription);
  putText(body, "seoDescription", seoDescription);
  putText(body, "seoPictureAlt", seoPictureAlt);
  putText(body, "seoUrlText", seoUrlText);
  putText(body, "seoCanonical", seoCanonical);
  if (seoNoIndex) body.insert(QStringLiteral("seoNoIndex"), true);
  if (seoNoFollow) body.insert(QStringLiteral("seoNoFollow"), true);
  // The axes match fromJson: x is the longitude, y the latitude. With neither set no location goes
  // out, since the copy loop dropped the loaded one.
  if (latitude || longitude)
    body.insert(QStringLiteral("location"),
                QJsonObject{{QStringLiteral("x"), longitude.value_or(0)}, {QStringLiteral("y"), latitude.value_or(0)}, {QStringLiteral("distanceMeter"), 0}});
  return body;
}

// Compares the bodies rather than the members, so trimming and the rule for blank texts apply to
// both sides. A key absent from both bodies counts as equal. Approval is not compared.
bool CompanionSettingsData::holds(const CompanionSettingsData& sent) const {
  const QJsonObject mine = toJson();
  const QJsonObject theirs = sent.toJson();
  for (const char* key : {"name", "summary", "description", "phone", "addressValue", "pictureId", "backgroundPictureId"})
    if (mine.value(QLatin1StringView(key)) != theirs.value(QLatin1StringView(key))) return false;
  // Coordinates may differ by less than 0.000001 degree, which absorbs rounding on the way through
  // the server: 35.7 matches 35.7000005 but not 35.70001. Two missing values match; one missing
  // value does not.
  const auto near = [](std::optional<double> a, std::optional<double> b) { return a.has_value() == b.has_value() && (!a || qAbs(*a - *b) < 1e-6); };
  return near(latitude, sent.latitude) && near(longitude, sent.longitude);
}

void CompanionSettingsField::apply(const QString& value) {
  // Must be read before applied changes, because dirty() compares the two texts. With applied "A"
  // and edited "B", a load of "C" leaves "B" in place and the field dirty; a load of "B" makes it
  // clean.
  const bool untouched = !dirty();
  applied = value;
  if (untouched) edited = value;
}

bool CompanionSettingsForm::dirty() const {
  return std::any_of(fields_.begin(), fields_.end(), [](const CompanionSettingsField& f) { return f.dirty(); });
}

namespace {

// The order must follow CompanionSettingsText, whose values index the form's fields; swapping two
// entries would load texts into the wrong fields.
std::array<QString, kCompanionSettingsTextCount> formTexts(const CompanionSettingsData& record) {
  return {record.name, record.summary, record.description, record.phone, record.addressValue, companionCoordinateText(record.latitude),
          companionCoordinateText(record.longitude)};
}

}  // namespace

void CompanionSettingsForm::apply(const CompanionSettingsData& record) {
  const auto texts = formTexts(record);
  for (std::size_t i = 0; i < fields_.size(); ++i) fields_[i].apply(texts[i]);
}

// Unlike apply, this overwrites edited as well, so every field ends up clean and text not
// contained in the record is lost.
void CompanionSettingsForm::settle(const CompanionSettingsData& record) {
  const auto texts = formTexts(record);
  for (std::size_t i = 0; i < fields_.size(); ++i) fields_[i] = {texts[i], texts[i]};
}

QString companionEnglishDigits(const QString& text) {
  QString out = text.trimmed();
  for (QChar& c : out) {
    const char16_t u = c.unicode();
    // Both digit blocks are consecutive, so the offset from the block's zero is the digit: U+06F5
    // less U+06F0 gives 5.
    if (u >= 0x06F0 && u <= 0x06F9) c = QChar(u'0' + (u - 0x06F0));
    else if (u >= 0x0660 && u <= 0x0669) c = QChar(u'0' + (u - 0x0660));
  }
  return out;
}

// Blank and unreadable text both give none, so a caller that must tell them apart has to check the
// text itself, as prepareCompanionSettingsSave does.
std::optional<double> companionSettingsNumber(const QString& text) {
  const QString latin = companionEnglishDigits(text);
  if (latin.isEmpty()) return std::nullopt;
  bool ok = false;
  const double value = latin.toDouble(&ok);
  if (!ok || !std::isfinite(value)) return std::nullopt;
  return value;
}

QString companionCoordinateText(std::optional<double> value) {
  if (!value) return {};
  // Fifteen significant digits keep binary noise out of the text: 35.7 stays "35.7" and 52 becomes
  // "52.0". A tiny value such as 0.00001 is written "1e-05" and gets no suffix.
  QString written = QString::number(*value, 'g', 15);
  if (!written.contains(QLatin1Char('.')) && !written.contains(QLatin1Char('e'))) written += QStringLiteral(".0");
  return written;
}

bool isSupportedCompanionImage(const QByteArray& bytes) {
  const auto starts = [&](QByteArrayView head, qsizetype at = 0) { return bytes.size() >= at + head.size() && bytes.mid(at, head.size()) == head; };
  if (bytes.size() >= 3 && starts("\xFF\xD8\xFF")) return true;
  if (bytes.size() >= 8 && starts("\x89PNG")) return true;
  // A WebP file is a RIFF container: "RIFF" at 0, a four-byte length, then "WEBP" at 8. Without
  // the second test other RIFF files, such as WAV audio, would pass.
  return bytes.size() >= 12 && starts("RIFF") && starts("WEBP", 8);
}

std::optional<QString> companionPictureProblem(const QByteArray& bytes) {
  // The limit is inclusive: 5242880 bytes pass and one more fails. Empty data passes here and is
  // refused by the format check.
  if (bytes.size() > kCompanionPictureMaxBytes) return QStringLiteral("حجم تصویر باید حداکثر ۵ مگابایت باشد.");
  if (!isSupportedCompanionImage(bytes)) return QStringLiteral("فایل انتخاب\u200cشده تصویر JPG، PNG یا WebP معتبر نیست.");
  return std::nullopt;
}

CompanionSettingsSave prepareCompanionSettingsSave(const CompanionSettingsData& loaded, const CompanionSettingsForm& form,
                                                   const QHash<CompanionMediaKind, int>& uploaded) {
  using T = CompanionSettingsText;
  CompanionSettingsSave save;
  // All checks run before the record is filled, so a result with an error holds a default record
  // that must not be sent.
  const auto fail = [&](const QString& text) {
    save.error = text;
    return save;
  };
  if (form.edited(T::name).trimmed().isEmpty()) return fail(QStringLiteral("نام کلینیک را وارد کنید."));
  const QString latText = form.edited(T::latitude).trimmed();
  const QString lngText = form.edited(T::longitude).trimmed();
  const std::optional<double> latitude = companionSettingsNumber(latText);
  const std::optional<double> longitude = companionSettingsNumber(lngText);
  // A blank coordinate is allowed and stays unset; only text that is present but gives no number
  // is an error.
  if ((!latText.isEmpty() && !latitude) || (!lngText.isEmpty() && !longitude)) return fail(QStringLiteral("مختصات جغرافیایی معتبر نیست."));
  if (latitude && (*latitude < -90 || *latitude > 90)) return fail(QStringLiteral("عرض جغرافیایی باید بین ۹۰- و ۹۰ باشد."));
  if (longitude && (*longitude < -180 || *longitude > 180)) return fail(QStringLiteral("طول جغرافیایی باید بین ۱۸۰- و ۱۸۰ باشد."));
  const QString phone = companionEnglishDigits(form.edited(T::phone));
  // A blank phone passes. Separators are not counted: "021-1234" has seven digits and fails,
  // "021-12345" has eight and passes.
  if (!phone.isEmpty() && settingsDigitCount(phone) < 8) return fail(QStringLiteral("تلفن تماس معتبر نیست."));

  CompanionSettingsData& r = save.record;
  r.id = loaded.id;
  r.searchKey = loaded.searchKey;
  r.referralCode = loaded.referralCode;
  r.cityId = loaded.cityId;
  r.neighborhoodId = loaded.neighborhoodId;
  r.iconId = loaded.iconId;
  r.active = loaded.active;
  r.showToSite = loaded.showToSite;
  // The page tells the user the profile goes back to review; so does the request.
  r.approved = false;
  r.approvalValue = loaded.approvalValue;
  r.isPersonal = loaded.isPersonal;
  // The SEO members are not copied one by one; they stay at their defaults, and toJson takes their
  // loaded values from here.
  r.raw = loaded.raw;
  r.name = form.edited(T::name).trimmed();
  r.summary = form.edited(T::summary).trimmed();
  r.description = form.edited(T::description).trimmed();
  r.addressValue = form.edited(T::address).trimmed();
  r.phone = phone;
  r.latitude = latitude;
  r.longitude = longitude;
  // contains() is needed because value() returns 0 for a missing kind, which would replace the
  // loaded picture id with 0.
  r.pictureId = uploaded.contains(CompanionMediaKind::profile) ? uploaded.value(CompanionMediaKind::profile) : loaded.pictureId;
  r.backgroundPictureId = uploaded.contains(CompanionMediaKind::cover) ? uploaded.value(CompanionMediaKind::cover) : loaded.backgroundPictureId;
  r.pictureUrl = loaded.pictureUrl;
  r.backgroundPictureUrl = loaded.backgroundPictureUrl;
  r.iconUrl = loaded.iconUrl;
  return save;
}

}  // namespace brivel
