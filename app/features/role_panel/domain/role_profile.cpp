/*
 * Reads a provider profile from JSON and answers what it offers and whether it can be saved.
 * fromJson fills the shared basics first, then the role fields, with the descriptor deciding which
 * keys are read. It also keeps the whole object in raw, from which the commission, licence and
 * site accessors read on each call. modes() depends on the descriptor pointer set there and
 * returns an empty list without it.
 */
#include "app/features/role_panel/domain/role_profile.h"

#include "app/core/utils/json_strict.h"
#include "app/features/role_panel/domain/role_json.h"

namespace brivel {
namespace {

using namespace role_json;

QList<qint64> typeIdsOf(const QJsonObject& json) {
  QList<qint64> out;
  auto add = [&out](const QJsonValue& value) {
    if (const std::optional<qint64> id = jsonPositiveId(value)) out.append(*id);
  };
  // When this array is present it decides alone, even if empty; "types" is not consulted.
  if (const std::optional<QJsonArray> ids = strictArray(json, QStringLiteral("typeIds"))) {
    for (const QJsonValue& id : *ids) add(id);
    return out;
  }
  for (const QJsonValue& element : strictArray(json, QStringLiteral("types")).value_or(QJsonArray())) {
    if (!element.isObject()) continue;
    const QJsonObject type = element.toObject();
    const QJsonValue id = at(type, "id");
    // The element's own id wins: id 5 with a nested type id 9 gives 5, and without an own id gives
    // 9.
    add(given(id) ? id : at(at(type, "type").toObject(), "id"));
  }
  return out;
}

// The first source that is present and not null, kept when above 0.
std::optional<qint64> pictureIdOf(const QJsonValue& own, const QJsonValue& picture) {
  return jsonPositiveId(given(own) ? own : at(picture.toObject(), "id"));
}

}  // namespace

RoleProfile RoleProfile::fromJson(const RolePanelDescriptor& d, const QJsonObject& json) {
  RoleProfile p;
  // Assigns only the base part of the profile, and comes first so that it cannot overwrite
  // anything set below.
  static_cast<ProviderProfileBasics&>(p) = ProviderProfileBasics::fromJson(json);
  p.descriptor = &d;
  p.raw = json;
  const QJsonObject city = at(json, "city").toObject();
  p.phone = jsonText(at(json, "phone"));
  p.addressValue = jsonText(at(json, "addressValue"));
  // Sources in order of preference: the profile's own field, the nested state, then the city's
  // state.
  p.stateId = jsonFirstPositiveId({at(json, "stateId"), at(at(json, "state").toObject(), "id"), at(city, "stateId")}).value_or(0);
  p.cityId = jsonFirstPositiveId({at(json, "cityId"), at(city, "id")}).value_or(0);
  p.cityName = jsonText(at(city, "name"));
  if (p.cityName.isEmpty()) p.cityName = jsonText(at(json, "cityName"));
  const QJsonObject location = at(json, "location").toObject();
  const QJsonValue x = at(location, "x");
  const double lon = jsonAmount(x);
  const double lat = jsonAmount(at(location, "y"));
  // x is the longitude and y the latitude. The pair 0, 0 counts as no location, while 51, 0 is
  // kept.
  if (given(x) && (lon != 0 || lat != 0)) {
    p.latitude = lat;
    p.longitude = lon;
  }
  p.summary = jsonText(at(json, "summary"));
  p.description = jsonText(at(json, "description"));
  p.regulations = jsonText(at(json, "regulations"));
  if (d.centreTypes) p.typeIds = typeIdsOf(json);
  if (!d.onlineKey.isEmpty()) p.serviceOnline = jsonFlag(at(json, d.onlineKey));
  const QJsonValue inVenue = at(json, d.inVenueKey);
  // An absent or null flag means the service is offered at the venue.
  p.serviceInVenue = given(inVenue) ? jsonFlag(inVenue) : true;
  p.serviceAtHome = jsonFlag(at(json, "serviceAtHome"));
  p.hasParking = jsonFlag(at(json, "hasParking"));
  p.hasWaitingRoom = jsonFlag(at(json, "hasWaitingRoom"));
  p.hasCamera = jsonFlag(at(json, "hasCamera"));
  p.maxConcurrentPets = integer(at(json, "maxConcurrentPets"));
  if (d.trainingBoarding) p.boardingCapacity = integer(at(json, "boardingCapacity"));
  p.approved = jsonFlag(at(json, "approved"));
  p.active = jsonFlag(at(json, "active"));
  const QJsonValue picture = at(json, "picture");
  p.pictureId = pictureIdOf(at(json, "pictureId"), picture);
  // The icon is used only when there is no picture entry at all. The namespace is spelled out
  // because the local variable picture hides the function of that name.
  p.pictureUrl = given(picture) ? role_json::picture(picture) : role_json::picture(at(json, "icon"));
  const QJsonValue background = at(json, "backgroundPicture");
  p.backgroundPictureId = pictureIdOf(at(json, "backgroundPictureId"), background);
  p.backgroundUrl = role_json::picture(background);
  p.rateAvg = jsonAmount(at(json, "rateAvg"));
  p.rateCount = integer(at(json, "rateCount"));
  return p;
}

QList<const RoleMode*> RoleProfile::modes() const {
  QList<const RoleMode*> out;
  if (!descriptor) return out;
  for (const RoleMode& mode : descriptor->modes) {
    // Maps each mode's key to its profile flag. A groomer gets an empty list even when the venue
    // flag is true, as its descriptor has no modes.
    const bool offered = mode.key == RoleModeKey::online ? serviceOnline : mode.key == RoleModeKey::inPerson ? serviceInVenue : serviceAtHome;
    if (offered) out.append(&mode);
  }
  return out;
}

double RoleProfile::commissionPercent() const { return jsonAmount(at(raw, "commissionPercent")); }
bool RoleProfile::licenseApproved() const { return jsonFlag(at(raw, "licenseApproved")); }
bool RoleProfile::showToSite() const { return jsonFlag(at(raw, "showToSite")); }

// An address of only spaces counts as empty.
bool RoleProfile::canSavePartially() const { return cityId > 0 && latitude && longitude && !addressValue.trimmed().isEmpty(); }

}  // namespace brivel
