/*
 * Reads a reserve's online prescription leniently and replaces it through a write that can be
 * checked afterwards. Both directions use one path: a GET answer passes through fromJson, and a
 * PUT carries the reserve's id, the text and the picture ids. When a save's outcome is in doubt,
 * the same read decides whether the server holds it, so a change to what fromJson drops or trims
 * also changes that decision.
 */
#include "app/features/clinic/data/clinic_prescription_repository.h"

#include <QJsonArray>

#include <cmath>

#include "app/core/network/dio_client.h"
#include "app/core/utils/json_read.h"
#include "app/features/role_panel/data/role_repository.h"

namespace brivel {
namespace {

const QString kPath = QStringLiteral("/api/Provider/OnlinePrescription");

// Gives 0 for whatever is no usable id, and callers drop ids below 1. The 9e15 bound stays under
// 2^53, where a double still holds each integer exactly, and keeps the cast in range. A fraction
// is cut: 12.7 reads as 12.
qint64 prescriptionId(const QJsonValue& v) {
  if (v.isDouble()) return std::isfinite(v.toDouble()) && std::abs(v.toDouble()) < 9e15 ? qint64(v.toDouble()) : 0;
  bool read = false;
  const qint64 id = jsonText(v).toLongLong(&read);
  return read ? id : 0;
}

// The first key with non-blank text wins, so an empty "url" falls through to "path". The literal
// text "null" counts as blank.
std::optional<QString> prescriptionUrl(const QJsonObject& o) {
  for (const char* key : {"url", "path", "filePath"}) {
    const QString text = jsonText(o.value(QLatin1String(key))).trimmed();
    if (!text.isEmpty() && text != QLatin1String("null")) return DioClient::fileUrl(text);
  }
  return std::nullopt;
}

}  // namespace

ClinicPrescription ClinicPrescription::fromJson(const QJsonObject& json) {
  ClinicPrescription p;
  QJsonValue list;
  // The first key that is present and not null is final, even when its list is empty: {"pictures":
  // [], "pictureIds": [5]} gives no pictures. A value that is not an array reads as an empty one.
  for (const char* key : {"pictures", "items", "pictureIds"})
    if (const QJsonValue v = json.value(QLatin1String(key)); !v.isUndefined() && !v.isNull()) {
      list = v;
      break;
    }
  for (const QJsonValue& element : list.toArray()) {
    if (element.isDouble()) {
      if (const qint64 id = prescriptionId(element); id > 0) p.pictures.append({id, std::nullopt});
      continue;
    }
    if (!element.isObject()) continue;
    const QJsonObject o = element.toObject();
    // A missing or non-object "picture" gives an empty object here, so the lookups below need no
    // check of their own.
    const QJsonObject nested = o.value(QLatin1String("picture")).toObject();
    QJsonValue idValue;
    // The outer "id" comes last: {"id": 3, "picture": {"id": 8}} gives 8. The first value that is
    // not null is final, so if it does not read as a positive id the element is skipped.
    for (const QJsonValue& v : {o.value(QLatin1String("pictureId")), nested.value(QLatin1String("id")), o.value(QLatin1String("id"))})
      if (!v.isUndefined() && !v.isNull()) {
        idValue = v;
        break;
      }
    const qint64 id = prescriptionId(idValue);
    if (id < 1) continue;
    p.pictures.append({id, prescriptionUrl(nested.isEmpty() ? o : nested)});
  }
  const QString text = jsonText(json.value(QLatin1String("text"))).trimmed();
  p.text = text == QLatin1String("null") ? QString() : text;
  return p;
}

ClinicPrescriptionRepository::ClinicPrescriptionRepository(std::shared_ptr<RoleRepository> role) : role_(std::move(role)) {}

QCoro::Task<ClinicPrescription> ClinicPrescriptionRepository::loadPrescription(qint64 reserveId) {
  // The copy lives in the coroutine's frame and keeps the role repository alive across the wait,
  // even if this object goes first.
  const std::shared_ptr<RoleRepository> role = role_;
  const QueryItems query{{QStringLiteral("clinicReserveId"), QString::number(reserveId)}};
  const QJsonValue answer = co_await role->transport().get(kPath, query);
  co_return ClinicPrescription::fromJson(RoleTransport::object(answer));
}

QCoro::Task<std::optional<QString>> ClinicPrescriptionRepository::pictureUrl(qint64 pictureId) {
  const std::shared_ptr<RoleRepository> role = role_;
  // Stays empty when the request throws, so a failure and an empty answer both end as no address.
  QString relative;
  try {
    relative = co_await role->pictureRelativeUrl(pictureId);
  } catch (...) {
    // Any failure leaves the plain tile.
  }
  if (relative.isEmpty()) co_return std::nullopt;
  co_return DioClient::fileUrl(relative);
}

QCoro::Task<int> ClinicPrescriptionRepository::uploadPicture(QByteArray bytes, QString fileName) {
  const std::shared_ptr<RoleRepository> role = role_;
  co_return co_await role->uploadPicture(std::move(bytes), std::move(fileName));
}

QCoro::Task<void> ClinicPrescriptionRepository::savePrescription(qint64 reserveId, QList<qint64> pictureIds, QString text) {
  const std::shared_ptr<RoleRepository> role = role_;
  // Held locally because the doubt below carries only a raw pointer to it.
  const std::shared_ptr<WriteDoubts> doubts = doubts_;
  QJsonArray ids;
  for (qint64 id : pictureIds) ids.append(id);
  const QJsonValue body(QJsonObject{{QStringLiteral("clinicReserveId"), reserveId}, {QStringLiteral("text"), text}, {QStringLiteral("pictureIds"), ids}});
  std::function<QCoro::Task<HttpResponse>()> send = [role, body]() -> QCoro::Task<HttpResponse> {
    co_await role->transport().send(QStringLiteral("PUT"), kPath, body);
    co_return HttpResponse{};
  };
  // The server holds this save when the prescription reads back as sent.
  std::function<QCoro::Task<bool>()> holds = [this, reserveId, pictureIds, text]() -> QCoro::Task<bool> {
    const ClinicPrescription back = co_await loadPrescription(reserveId);
    QList<qint64> backIds;
    for (const ClinicPrescriptionPicture& p : back.pictures) backIds.append(p.id);
    // The text read back is already trimmed, so the sent one is trimmed to match. Order counts
    // too: [4, 7] sent and [7, 4] read back is not a held save.
    co_return back.text == text.trimmed() && backIds == pictureIds;
  };
  const SettledWriteDoubt doubt{doubts.get(), QString::number(reserveId), {}};
  co_await settledWrite(std::move(send), std::move(holds), doubt);
}

}  // namespace brivel
