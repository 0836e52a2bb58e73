// What the reserve display kit reads beyond the reserve: one user pet (seed/user_pets.json), the
// breeds of a pet kind (seed/pet_breeds.json: kind 3 answers a refusal, kind 5 a reply without a
// list), and the pictures the seeded pets and packages point at ("/ReserveKit/<name>.png" on the
// file host, drawn when asked: a soft two-tone picture whose colours follow the name).
#include "backend/envelope.h"
#include "backend/routes/routes.h"

#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QLinearGradient>
#include <QPainter>

namespace brivel::backend {
namespace {

const QString kUserPets = QStringLiteral("user_pets");
const QString kBreeds = QStringLiteral("pet_breeds");
const QString kPetNotFound = QStringLiteral("پت پیدا نشد.");
const QString kBreedsRefused = QStringLiteral("دریافت نژادها در حال حاضر ممکن نیست.");
constexpr qint64 kRefusedKind = 3;
constexpr qint64 kListlessKind = 5;

qint64 displayIdOf(const QJsonValue& v) { return v.isDouble() ? qint64(v.toDouble()) : v.toString().trimmed().toLongLong(); }

HttpResponse userPet(RouteContext& ctx) {
  const std::optional<QJsonObject> pet = ctx.store().byId(kUserPets, ctx.param(QStringLiteral("id")).toLongLong());
  if (!pet) return failure(404, kPetNotFound);
  return ok(*pet);
}

HttpResponse breeds(RouteContext& ctx) {
  const qint64 kind = ctx.queryInt(QStringLiteral("PetId"), 0);
  if (kind == kRefusedKind) return failure(200, kBreedsRefused);
  if (kind == kListlessKind) return ok(QJsonValue::Null);
  const qint64 size = std::max<qint64>(1, ctx.queryInt(QStringLiteral("PageSize"), 20));
  QJsonArray list;
  for (const QJsonObject& b : ctx.store().where(kBreeds, [kind](const QJsonObject& b) { return displayIdOf(b.value(QStringLiteral("petId"))) == kind; })) {
    if (list.size() >= size) break;
    list.append(b);
  }
  return ok(QJsonObject{{QStringLiteral("list"), list}, {QStringLiteral("totalCount"), list.size()}});
}

QByteArray drawnPicture(const QString& name) {
  const size_t seed = qHash(name);
  const QColor a = QColor::fromHsv(int(seed % 360), 110, 230);
  const QColor b = QColor::fromHsv(int((seed / 360 + 140) % 360), 150, 150);
  QImage image(320, 240, QImage::Format_RGB32);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient fill(0, 0, 320, 240);
  fill.setColorAt(0, a);
  fill.setColorAt(1, b);
  p.fillRect(image.rect(), fill);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(255, 255, 255, 70));
  p.drawEllipse(QPointF(160, 140), 70, 60);
  for (const QPointF& toe : {QPointF(95, 75), QPointF(135, 50), QPointF(185, 50), QPointF(225, 75)}) p.drawEllipse(toe, 20, 24);
  p.end();
  QByteArray bytes;
  QBuffer out(&bytes);
  out.open(QIODevice::WriteOnly);
  image.save(&out, "PNG");
  return bytes;
}

}  // namespace

void registerReserveDisplayRoutes(const Routes& routes) {
  routes.api.get(QStringLiteral("/api/UserPet/{id}"), userPet);
  routes.api.get(QStringLiteral("/api/PetBreed"), breeds);
  routes.file.get(
      QStringLiteral("/ReserveKit/{name}"),
      [](RouteContext& ctx) { return HttpResponse::bytes(200, drawnPicture(ctx.param(QStringLiteral("name"))), "image/png"); },
      Access::Public);
}

}  // namespace brivel::backend
