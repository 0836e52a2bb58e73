/*
 * Prepares shelf photos, joins the candidates found in several shots, and reports products missing
 * from the catalogue. The image work exists as plain functions that block and as coroutines that
 * run them on a pool and bring a failure back as text. The reporting coroutine filters the shots,
 * files the report, then looks the filed products up by name to crop, upload and submit a picture
 * for those still without one. Once the report is filed, a failure costs pictures or submissions
 * but not the report.
 */
#include "app/features/products/data/shelf_scan.h"

#include <QFuture>
#include <QHash>
#include <QPainter>

#include <qcorofuture.h>

#include <climits>
#include <cmath>

#include "app/core/platform/activity.h"
#include "app/core/platform/on_pool.h"
#include "app/features/products/data/product_image_processor.h"
#include "app/features/products/domain/missing_product_match.h"

namespace brivel {

namespace {

QImage decodeOrThrow(const QByteArray& bytes) {
  // INT_MAX as the side limit keeps the full size, so a crop takes its detail from the original
  // pixels.
  const QImage image = decodeUntrustedImage(bytes, INT_MAX);
  if (image.isNull()) throw ProductImportException(kShelfDecodeFailed);
  return image;
}

// `source` of `image` drawn into a new image of `size`, as PNG.
QByteArray redraw(const QImage& image, const QRectF& source, QSize size) {
  QImage canvas(size, QImage::Format_ARGB32_Premultiplied);
  // A new QImage has undefined pixels, so it is cleared before anything is drawn.
  canvas.fill(Qt::transparent);
  {
    // The inner scope ends the painter before the canvas is encoded; an active painter may still
    // hold unfinished drawing.
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(QPointF(0, 0), QSizeF(size)), image, source);
  }
  const QByteArray png = encodePngImage(canvas, true);
  if (png.isEmpty()) throw ProductImportException(kShelfEncodeFailed);
  return png;
}

constexpr int kShelfSide = 1600;

}  // namespace

NormalizedShelfPhoto normalizeShelfPhotoNow(const QByteArray& bytes) {
  // The decoder scales while it decodes (a JPEG at a fraction of its full cost), to the longer
  // side's 1600 px rounded as the crop's sizes are; never enlarged.
  const QImage image = decodeUntrustedImage(bytes, kShelfSide);
  if (image.isNull()) throw ProductImportException(kShelfDecodeFailed);
  const QByteArray png = encodePngImage(image, true);
  if (png.isEmpty()) throw ProductImportException(kShelfEncodeFailed);
  // The width and height are those of the scaled image, so they describe the PNG and not the photo
  // handed in.
  return NormalizedShelfPhoto{png, image.width(), image.height()};
}

// The box is in fractions of the photo, and `padding` is a fraction of the box added on each side.
// For a 1000x800 photo, box (0.2, 0.25, 0.3, 0.5) and padding 0.1, the crop runs from 170 to 530
// and from 160 to 640, which is 360x480. With maxSide 240 the scale is 0.5 and the result 180x240.
QByteArray cropShelfPhotoNow(const QByteArray& bytes, const ProductBoundingBox& box, int maxSide, double padding) {
  // Without this check, std::max and std::min would discard a NaN edge and the crop would silently
  // become the whole photo. A maxSide below 1 would give a scale of zero or less.
  if (!std::isfinite(box.x) || !std::isfinite(box.y) || !std::isfinite(box.width) || !std::isfinite(box.height) || !std::isfinite(padding) || maxSide < 1)
    throw ProductImportException(kShelfDecodeFailed);
  const QImage image = decodeOrThrow(bytes);
  const double W = image.width();
  const double H = image.height();
  const double left = std::max(0.0, (box.x - box.width * padding) * W);
  const double top = std::max(0.0, (box.y - box.height * padding) * H);
  const double right = std::min(W, (box.x + box.width * (1 + padding)) * W);
  const double bottom = std::min(H, (box.y + box.height * (1 + padding)) * H);
  const double cw = right - left;
  const double ch = bottom - top;
  if (cw <= 0 || ch <= 0) throw ProductImportException(kShelfDecodeFailed);  // the box lies outside the photo
  const double scale = std::min(1.0, maxSide / std::max(cw, ch));
  // A thin crop can round to nothing: 3000x1 at maxSide 100 has a height of 0.03, so each side is
  // held at 1 px or more.
  const QSize target(std::max(1, int(std::lround(cw * scale))), std::max(1, int(std::lround(ch * scale))));
  return redraw(image, QRectF(left, top, cw, ch), target);
}

QCoro::Task<NormalizedShelfPhoto> normalizeShelfPhoto(QByteArray bytes) {
  const Activity::Scope busy;
  struct Outcome {
    std::optional<NormalizedShelfPhoto> photo;
    QString error;
  };
  // A MessageError is caught on the worker and carried over as text, then thrown again as a
  // ProductImportException after the await, on the caller's side. The bytes are moved into the
  // job, so it does not depend on the caller's copy.
  QFuture<Outcome> work = onPool([bytes = std::move(bytes)] {
    Outcome outcome;
    try {
      outcome.photo = normalizeShelfPhotoNow(bytes);
    } catch (const MessageError& e) {
      outcome.error = e.message();
    }
    return outcome;
  });
  Outcome outcome = co_await work;
  if (!outcome.photo) throw ProductImportException(outcome.error);
  co_return std::move(*outcome.photo);
}

QCoro::Task<QByteArray> cropShelfPhoto(QByteArray bytes, ProductBoundingBox box, int maxSide, double padding) {
  const Activity::Scope busy;
  struct Outcome {
    QByteArray png;
    QString error;
  };
  QFuture<Outcome> work = onPool([bytes = std::move(bytes), box, maxSide, padding] {
    Outcome outcome;
    try {
      outcome.png = cropShelfPhotoNow(bytes, box, maxSide, padding);
    } catch (const MessageError& e) {
      outcome.error = e.message();
    }
    return outcome;
  });
  Outcome outcome = co_await work;
  // An empty PNG can stand for failure because redraw throws when the encoder gives nothing.
  if (outcome.png.isEmpty()) throw ProductImportException(outcome.error);
  co_return std::move(outcome.png);
}

// Candidates for the same product collapse into the one with the highest score, at the place where
// the product was first seen. Product 7 at 0.7 in shot 0 and at 0.9 in shot 1 gives one row in the
// earlier position with the data of shot 1; on a tie the earlier one stays.
QList<ProductImportCandidate> mergeShelfCandidates(const QList<QList<ProductImportCandidate>>& perShot) {
  QStringList order;
  QHash<QString, ProductImportCandidate> byKey;
  for (qsizetype shot = 0; shot < perShot.size(); ++shot) {
    for (const ProductImportCandidate& candidate : perShot.at(shot)) {
      // The prefixes keep the two kinds of key apart, so product id 12 does not meet an unmatched
      // product named "12".
      const QString key = candidate.productId ? QStringLiteral("p:") + QString::number(*candidate.productId)
                                              : QStringLiteral("n:") + normalizeProductName(candidate.detectedName);
      const auto found = byKey.constFind(key);
      if (found != byKey.constEnd() && !(candidate.confidenceScore > found->confidenceScore)) continue;
      if (found == byKey.constEnd()) order << key;
      ProductImportCandidate copy = candidate;
      // Row ids may repeat between shots; the shot's number makes them distinct in the merged
      // list.
      copy.rowId = QStringLiteral("s%1-").arg(shot) + candidate.rowId;
      byKey.insert(key, copy);
    }
  }
  QList<ProductImportCandidate> merged;
  merged.reserve(order.size());
  for (const QString& key : order) merged << byKey.value(key);
  return merged;
}

bool isReportableMissing(const ProductImportCandidate& candidate) {
  // A score of exactly 0.6 passes. A failed catalogue lookup says nothing about whether the
  // product is missing, so it is not reported. productId plays no part here; leaving out matched
  // candidates is up to the caller.
  return !candidate.detectedName.trimmed().isEmpty() && candidate.confidenceScore >= 0.6 && !candidate.catalogMatchFailed;
}

QList<MissingProductDraft> missingDraftsFrom(const QList<ProductImportCandidate>& candidates) {
  QList<MissingProductDraft> drafts;
  for (const ProductImportCandidate& c : candidates)
    if (isReportableMissing(c)) drafts << MissingProductDraft{c.detectedName.trimmed(), c.brand, c.packageSize};
  return drafts;
}

// Gives nothing when no shot is reportable, and throws when the report itself fails. The arguments
// are held by value because they are used after several awaits.
QCoro::Task<std::optional<MissingProductReportResult>> reportAndSubmitShelfMissing(std::shared_ptr<MissingProductRepository> repository,
                                                                                   QList<ShelfMissingShot> shots) {
  QList<ShelfMissingShot> reportable;
  QList<ProductImportCandidate> candidates;
  for (const ShelfMissingShot& shot : shots) {
    if (!isReportableMissing(shot.candidate)) continue;
    reportable << shot;
    candidates << shot.candidate;
  }
  if (reportable.isEmpty()) co_return std::nullopt;
  QList<MissingProductDraft> drafts = missingDraftsFrom(candidates);
  MissingProductReportResult result = co_await repository->report(std::move(drafts));
  result.autoSubmitted = 0;
  QList<ShelfMissingShot> boxed;
  // Without a box there is nothing to crop, so such a product is reported but gets no picture
  // here.
  for (const ShelfMissingShot& shot : reportable)
    if (!shot.candidate.boundingBoxes.isEmpty()) boxed << shot;
  if (boxed.isEmpty()) co_return result;

  std::optional<QList<MissingProduct>> listed;
  try {
    listed = co_await repository->list();
  } catch (...) {
    listed.reset();  // nothing can be completed; the report stands
  }
  if (!listed) co_return result;
  QHash<QString, MissingProduct> index;
  for (const MissingProduct& report : *listed) index.insert(compactProductKey(report.name), report);

  for (const ShelfMissingShot& shot : boxed) {
    const QString key = compactProductKey(shot.candidate.detectedName);
    const auto found = index.constFind(key);
    if (found == index.constEnd()) continue;
    // Copied because the inserts below may rehash the table and leave `found` dangling.
    const MissingProduct report = *found;
    // Touches only drafts that have no picture yet, so a report already submitted or illustrated
    // is left as it is.
    if (report.status != MissingProductStatus::draft || !report.pictures.isEmpty() || report.pictureUrl) continue;
    try {
      const QByteArray picture = co_await cropShelfPhoto(shot.photo, shot.candidate.boundingBoxes.first(), 1024, 0.08);
      MissingProductUpload upload{QStringLiteral("missing-%1.png").arg(report.id), picture};
      const MissingProduct uploaded = co_await repository->uploadPicture(report, std::move(upload));
      // The index holds what the server holds now: a later photo of the same product (a name
      // that differs only by blanks) finds the picture and is left alone.
      index.insert(key, uploaded);
      const MissingProduct sent = co_await repository->submit(uploaded.id);
      index.insert(key, sent);
      // Counted after submit returns, so a product whose picture arrived but whose submission
      // failed is not included.
      ++result.autoSubmitted;
    } catch (...) {
      continue;  // this product only; the next goes on
    }
  }
  co_return result;
}

}  // namespace brivel
