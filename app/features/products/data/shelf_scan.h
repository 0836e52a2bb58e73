// The shelf scan's preparation and its end: a photo redrawn at most 1600 px on its longer side
// as PNG before it is analysed, the piece of a photo showing one product cut out with a margin,
// the candidates of all photos merged to one per product, and the products the catalogue lacks
// reported and, where a photo shows them, given their cut-out picture and sent for review.
#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

#include "app/features/products/data/missing_product_repository.h"
#include "app/features/products/domain/product_import_models.h"

namespace brivel {

struct NormalizedShelfPhoto {
  QByteArray bytes;  // PNG
  int width = 0;
  int height = 0;
};

inline const QString kShelfEncodeFailed = QStringLiteral("کدگذاری تصویر ممکن نشد.");
inline const QString kShelfDecodeFailed = QStringLiteral("تصویر خوانده نشد.");

// Here and now (any thread); they throw ProductImportException with the Persian reason. A picture
// larger than an untrusted one may be is refused before a pixel is decoded.
NormalizedShelfPhoto normalizeShelfPhotoNow(const QByteArray& bytes);
QByteArray cropShelfPhotoNow(const QByteArray& bytes, const ProductBoundingBox& box, int maxSide = 1024, double padding = 0.08);
// The same on the pool, the UI thread free meanwhile.
QCoro::Task<NormalizedShelfPhoto> normalizeShelfPhoto(QByteArray bytes);
QCoro::Task<QByteArray> cropShelfPhoto(QByteArray bytes, ProductBoundingBox box, int maxSide = 1024, double padding = 0.08);

// A candidate the catalogue lacks, with the prepared photo it was seen on.
struct ShelfMissingShot {
  ProductImportCandidate candidate;
  QByteArray photo;
};

// What the scan gives whoever opened it.
struct ShelfScanOutcome {
  QList<ProductImportCandidate> candidates;
  QList<ProductImportCandidate> missing;
  std::optional<MissingProductReportResult> report;
  std::optional<QString> error;
};

// One candidate per product (by product id, else by normalised name), the best score winning and
// an earlier photo on a tie, in the order products were first seen; each row id becomes
// "s<photo>-<row id>".
QList<ProductImportCandidate> mergeShelfCandidates(const QList<QList<ProductImportCandidate>>& perShot);
bool isReportableMissing(const ProductImportCandidate& candidate);
QList<MissingProductDraft> missingDraftsFrom(const QList<ProductImportCandidate>& candidates);

// Reports the reportable shots, then, one product after another, gives each draft without a
// picture its cut-out and sends it for review. Only the report itself can fail the whole; the
// rest fails per product and only lowers `autoSubmitted`. None when nothing was reportable.
QCoro::Task<std::optional<MissingProductReportResult>> reportAndSubmitShelfMissing(std::shared_ptr<MissingProductRepository> repository,
                                                                                   QList<ShelfMissingShot> shots);

}  // namespace brivel
