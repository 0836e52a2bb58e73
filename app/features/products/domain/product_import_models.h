// The records of the smart import: the service's status, what the analysis answers for each
// stock row (its catalogue matches, varieties and boxes on a photo), the reviewed rows sent to
// the store and the outcome of that save. Readers are tolerant: a missing value takes its
// default, numbers may come as text.
#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

#include "app/features/products/domain/item_condition.h"

namespace brivel {

enum class ProductImportSource { excel, shelf };
QString productImportSourceLabel(ProductImportSource source);
QString productImportSourceWire(ProductImportSource source);

struct ProductImportServiceStatus {
  bool available = false;
  std::optional<QString> provider;

  static ProductImportServiceStatus fromJson(const QJsonObject& json);
  static ProductImportServiceStatus unavailable() { return {}; }
  bool operator==(const ProductImportServiceStatus&) const = default;
};

// A product's box on its photo, as fractions of the photo.
struct ProductBoundingBox {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;

  // "boundingBoxes", "boundingBox", "box_2d" and each "evidence" element's "boundingBox", in
  // that order; unreadable boxes are dropped, duplicates kept.
  static QList<ProductBoundingBox> parseAll(const QJsonObject& object);
  // An object (x/left, y/top, width/w or right, height/h or bottom) or a list [top, left, bottom,
  // right]; a 0..1000 grid when any edge is above 1.5; clamped inside the photo; none below 0.02.
  static std::optional<ProductBoundingBox> parse(const QJsonValue& value);
  bool operator==(const ProductBoundingBox&) const = default;
};

struct ProductImportVariantOption {
  std::optional<qint64> id;  // the store item, when the store has it
  QString label;
  std::optional<qint64> varietyItemId;
  std::optional<qint64> varietyItem2Id;
  bool existsForCurrentStore = false;

  static ProductImportVariantOption fromJson(const QJsonObject& json);
  bool operator==(const ProductImportVariantOption&) const = default;
};

struct ProductImportMatchOption {
  qint64 productId = 0;
  QString name;
  QList<ProductImportVariantOption> variants;

  static ProductImportMatchOption fromJson(const QJsonObject& json);
  bool operator==(const ProductImportMatchOption&) const = default;
};

enum class ProductCatalogStatus { matched, ambiguous, missing, failed };
enum class ProductMatchConfidence { high, medium, low };
QString productMatchConfidenceLabel(ProductMatchConfidence confidence);

struct ProductImportCandidate {
  static inline const QString kUnnamed = QStringLiteral("محصول بدون نام");

  QString rowId;
  QString detectedName;
  std::optional<QString> externalCode;
  std::optional<qint64> price;
  std::optional<qint64> quantity;
  std::optional<qint64> productId;
  std::optional<qint64> productItemId;
  std::optional<QString> productName;
  std::optional<QString> sourcePictureId;
  double confidenceScore = 0;
  QStringList issues;
  QList<ProductImportMatchOption> matches;
  std::optional<QString> brand;
  std::optional<QString> packageSize;
  QList<ProductBoundingBox> boundingBoxes;
  bool catalogMatchFailed = false;

  static ProductImportCandidate fromJson(const QJsonObject& json);
  ProductCatalogStatus catalogStatus() const;
  ProductMatchConfidence confidence() const;
  // Why a row without a catalogue match has none, by its status.
  std::optional<QString> noMatchReason() const;
  bool operator==(const ProductImportCandidate&) const = default;
};

// What the review knows of a catalogue product.
struct ProductCatalogPreview {
  QString name;
  std::optional<QString> imageUrl;
  std::optional<QString> brand;
  std::optional<QString> category;
  std::optional<QString> code;

  // Brand and category that are present and not blank, joined by " • ".
  std::optional<QString> brandOrCategory() const;
  bool operator==(const ProductCatalogPreview&) const = default;
};

// One reviewed row as it goes to the store.
struct ProductImportReviewUpdate {
  qint64 productId = 0;
  qint64 basePrice = 0;
  qint64 quantity = 0;
  std::optional<ProductImportVariantOption> variant;
  ItemCondition condition;

  // An existing store item of this product is updated; anything else makes a new one.
  bool updatesStoreItem() const;
  // "id", "productId", "basePrice", "quantity", the variety ids, "active", "warranty" and the
  // condition's keys, in that order.
  QByteArray toProductItemJson() const;
};

struct ProductImportSaveFailure {
  qint64 productId = 0;
  QString message;
  bool operator==(const ProductImportSaveFailure&) const = default;
};

struct ProductImportSaveSummary {
  int createdCount = 0;
  int updatedCount = 0;
  int skippedCount = 0;
  QList<ProductImportSaveFailure> failures;

  bool hasFailures() const { return !failures.isEmpty(); }
};

}  // namespace brivel
