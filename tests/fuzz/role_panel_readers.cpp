// The clinic, trainer and groomer readers on any answer: the transport's envelope and row readers,
// every record of the role panels read with each of the three descriptors, the clinic's
// prescription, and the rules that must hold whatever the row says.
#include <QJsonArray>
#include <QJsonObject>

#include <cstdlib>

#include "app/core/network/api_failure.h"
#include "app/core/utils/json_strict.h"
#include "app/core/utils/state_error.h"
#include "app/features/clinic/data/clinic_prescription_repository.h"
#include "app/features/role_panel/data/role_repository.h"
#include "app/features/role_panel/data/role_transport.h"
#include "app/features/role_panel/domain/role_package_form.h"
#include "app/features/role_panel/domain/role_records.h"
#include "tests/fuzz/fuzz_support.h"

using namespace brivel;

namespace {

template <typename Read>
void tolerant(Read read) {
  try {
    read();
  } catch (const JsonTypeError&) {
    // A list key holding something else fails the record: the reader's answer.
  }
}

void checkReserve(const RoleReserve& r) {
  const QDateTime now(QDate(2025, 3, 1), QTime(10, 0), Qt::UTC);
  if (r.items.isEmpty()) std::abort();
  if (r.bookerName.isEmpty()) std::abort();
  if (reserveStateLabel(r.state()).isEmpty()) std::abort();
  if (r.canDecide() != (r.state() == RoleReserveState::waiting)) std::abort();
  if (r.isCancel && (r.state() == RoleReserveState::waiting || r.state() == RoleReserveState::done)) std::abort();
  // Without a date nothing is due.
  if (!r.doDate && (r.canComplete(now) || r.canJoinCall(now) || r.isResident(now) || r.isOn(now.date()))) std::abort();
  if (const auto left = r.remaining(now); left && left->count() < 0) std::abort();
  if (r.activeItems().size() > r.items.size()) std::abort();
  if (r.doDateText().isEmpty()) std::abort();
}

void readRow(const RolePanelDescriptor& d, const QJsonObject& row) {
  tolerant([&] { checkReserve(RoleReserve::fromJson(d, row)); });
  tolerant([&] {
    const RoleProfile p = RoleProfile::fromJson(d, row);
    if (p.latitude.has_value() != p.longitude.has_value()) std::abort();
    for (const qint64 id : p.typeIds)
      if (id < 1) std::abort();
    if (p.modes().size() > d.modes.size()) std::abort();
  });
  tolerant([&] {
    const RoleService s = RoleService::fromJson(d, row);
    (void)s.isOnlineOnly();
    (void)s.minPrice();
  });
  tolerant([&] {
    const RolePackage p = RolePackage::fromJson(d, row);
    (void)p.needsPrepayFix(12.5);
    for (const RolePackageRow& type : p.types) (void)type.toJson();
  });
  tolerant([&] {
    // A stored package opens in the sheet and is submitted untouched: a refusal always says why,
    // and a package has at most one row per mode.
    const RolePackage p = RolePackage::fromJson(d, row);
    (void)p.shownPrice();
    const RolePackageSubmit out = submitRolePackage(d, rolePackageForm(d, {}, 12.5, p, {}));
    if (out.package && out.package->types.size() > d.modes.size()) std::abort();
    bool marked = out.form.error || out.form.nameMissing || out.form.modeMissing || out.form.priceMissing;
    for (const RoleModeRow& r : out.form.rows) marked = marked || r.priceMissing || r.stayMissing;
    if (!out.package && !marked) std::abort();
    try {
      const QJsonObject body = RoleRepository::packageBody(d, 1, p);
      if (body.contains(QStringLiteral("types")) == d.modes.isEmpty()) std::abort();
      if (!body.contains(QStringLiteral("discription"))) std::abort();
    } catch (const StateError&) {
      // An invalid stored size cannot be sent: the sheet makes the user pick again.
    }
  });
  (void)RoleCatalogItem::fromJson(row);
  (void)RoleRepository::catalogRows(d, {row});
  (void)RolePackageRow::fromJson(d, row).toJson();
  tolerant([&] { (void)RoleMessage::fromJson(d, row, QDateTime(QDate(2025, 3, 1), QTime(10, 0), Qt::UTC)); });
  (void)RoleInvite::fromJson(d.inviteKind, row);
}

// What the transport makes of an answer: a refusal throws, the rows are objects, and a page
// shorter than a full one always ends the paging.
void readEnvelope(const QJsonValue& body) {
  HttpResponse response;
  response.statusCode = 200;
  response.data = body;
  QJsonValue unwrapped;
  try {
    unwrapped = RoleTransport::unwrap(response);
  } catch (const ApiFailure&) {
    if (!body.isObject() || body.toObject().value(QStringLiteral("isSuccess")) != QJsonValue(false)) std::abort();
    return;
  }
  const QList<QJsonObject> rows = RoleTransport::list(unwrapped);
  if (rows.size() < RoleTransport::kPageSize && !RoleTransport::lastPage(unwrapped, rows.size(), rows.size())) std::abort();
  if (!unwrapped.isObject() && !RoleTransport::object(unwrapped).isEmpty()) std::abort();
}

// A prescription as its page reads it: only positive picture ids, an address only when one was
// given, the text trimmed and never the word "null".
void readPrescription(const QJsonObject& json) {
  const ClinicPrescription p = ClinicPrescription::fromJson(json);
  for (const ClinicPrescriptionPicture& picture : p.pictures) {
    if (picture.id < 1) std::abort();
    if (picture.url && picture.url->trimmed().isEmpty()) std::abort();
  }
  if (p.text != p.text.trimmed() || p.text == QLatin1String("null")) std::abort();
  if (p.isEmpty() != (p.text.isEmpty() && p.pictures.isEmpty())) std::abort();
}

void readAnswer(const QJsonValue& body) {
  readEnvelope(body);
  readPrescription(RoleTransport::object(body));
  const QJsonArray rows = body.isArray() ? body.toArray() : QJsonArray{body};
  QList<QJsonObject> objects;
  for (const QJsonValue& value : rows)
    if (value.isObject()) objects.append(value.toObject());
  for (const RolePanelDescriptor* d : rolePanels()) {
    RoleDashboardData data;
    data.descriptor = d;
    for (const QJsonObject& row : objects) {
      readRow(*d, row);
      tolerant([&] { data.reserves.append(RoleReserve::fromJson(*d, row)); });
    }
    if (data.urgent().size() + data.latest().size() != data.reserves.size()) std::abort();
  }
  for (const QJsonObject& row : objects) {
    readPrescription(row);
    tolerant([&] { (void)RoleStaff::fromJson(row); });
    const RoleSettlement settlement = RoleSettlement::fromJson(row);
    if (!settlement.cardLast4.isEmpty() && settlement.cardLast4.size() != 4) std::abort();
    (void)RoleSettlementItem::fromJson(row);
    (void)RoleReview::fromJson(row);
    (void)RoleCatalogItem::fromJson(row);
    (void)RoleTimeRange::fromJson(row).toJson();
    const RoleZone zone = RoleZone::fromJson(row);
    if (zone.label().isNull() && !zone.cityName.isEmpty()) std::abort();
    (void)zone.toJson();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray bytes = fuzz::bytesOf(data, size);
  const std::optional<QJsonArray> values = fuzz::jsonValuesOf(bytes);
  if (!values) return 0;
  for (const QJsonValue& value : *values) readAnswer(value);
  return 0;
}
