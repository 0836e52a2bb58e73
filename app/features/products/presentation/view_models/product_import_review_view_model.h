// The review of an analysis: one draft per analysed row with the seller's choices (catalogue
// product, variety, price, stock, condition, whether to save it), the rules that say what is
// still wrong with it, and the confirm that saves the selected rows, one product at a time.
//
// Typed price and stock texts and the busy flags live here, by row, so a card that is recycled
// or filtered away shows them again. A variety read that failed stays on its draft as a
// blocking issue until a retry succeeds: the row is never saved as the product's main item by
// mistake. A product the server stored is deselected at once, so neither a later error nor a
// second confirm sends it again.
#pragma once

#include <QCoroTask>
#include <QMetaType>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>

#include "app/core/network/settled_write.h"
#include "app/features/products/domain/product_import_models.h"

namespace brivel {

class ProductCatalogLookupRepository;
class ProductImportRepository;

// The route's extra of "/products/import/review".
struct ProductImportReviewRouteData {
  QList<ProductImportCandidate> candidates;
  std::shared_ptr<ProductCatalogLookupRepository> lookUp;
};

struct ProductImportReviewDraft {
  static inline const QString kMatchedFallbackName = QStringLiteral("محصول تطبیق\u200cداده\u200cشده");
  static inline const QString kVariantMissing = QStringLiteral("تنوع محصول را انتخاب کنید.");
  static inline const QString kVariantsLoading = QStringLiteral("تنوع\u200cهای محصول در حال دریافت است…");

  ProductImportCandidate candidate;
  std::optional<qint64> productId;
  std::optional<ProductImportVariantOption> variant;
  QHash<qint64, QList<ProductImportVariantOption>> variantsByProduct;
  // Products whose variety read failed, with the sentence to show.
  QHash<qint64, QString> variantErrors;
  QSet<qint64> loadingVariants;
  std::optional<qint64> price;
  std::optional<qint64> quantity;
  QString priceText;
  QString quantityText;
  bool selected = false;
  ItemCondition condition;

  explicit ProductImportReviewDraft(ProductImportCandidate c);

  QList<ProductImportMatchOption> matches() const;
  bool canBeSelected() const { return !matches().isEmpty(); }
  bool needsProductSelection() const { return canBeSelected() && !productId; }
  std::optional<ProductImportMatchOption> selectedMatch() const;
  std::optional<ProductImportMatchOption> previewMatch() const;
  QList<ProductImportVariantOption> availableVariants() const;
  bool hasVariants() const { return !availableVariants().isEmpty(); }
  // Whether the chosen product's varieties are still to be known: being read, or the read failed.
  bool variantsLoading() const;
  std::optional<QString> variantsError() const;
  std::optional<QString> variantIssue() const;
  std::optional<QString> conditionIssue() const { return condition.validationError(); }
  QStringList blockingIssues() const;
  bool hasBlockingIssue() const { return !blockingIssues().isEmpty(); }
  bool hasAnalysisWarning() const { return !candidate.issues.isEmpty(); }
  bool hasConfidenceWarning() const { return candidate.confidence() != ProductMatchConfidence::high; }
  bool hasIssue() const;
  bool isValid() const;
  void setProduct(std::optional<qint64> id);
  ProductImportReviewUpdate toUpdate() const;

 private:
  std::optional<ProductImportVariantOption> defaultVariant(const std::optional<ProductImportMatchOption>& match) const;
};

class ProductImportReviewViewModel : public QObject {
  Q_OBJECT
 public:
  static inline const QString kInvalidSelection = QStringLiteral(
      "برای تمام ردیف\u200cهای انتخاب\u200cشده، محصول بریول، تنوع لازم، قیمت مثبت و موجودی معتبر را وارد کنید. اطلاعات انقضا و سلامت، در صورت ثبت، باید معتبر باشند.");

  ProductImportReviewViewModel(std::shared_ptr<ProductImportRepository> repository, QList<ProductImportCandidate> candidates,
                               std::shared_ptr<ProductCatalogLookupRepository> lookUp, QObject* parent = nullptr);

  const QList<ProductImportReviewDraft>& drafts() const { return drafts_; }
  const ProductImportReviewDraft& draft(int index) const { return drafts_.at(index); }
  int issueCount() const;
  int selectedCount() const;
  bool loadingPreviews() const { return loadingPreviews_; }
  bool saving() const { return saving_; }
  const std::optional<QString>& errorMessage() const { return error_; }
  const std::optional<ProductImportSaveSummary>& summary() const { return summary_; }
  std::optional<ProductCatalogPreview> catalogPreviewFor(const std::optional<ProductImportMatchOption>& match) const;

  void setSelected(int index, bool value);
  void selectCatalogSuggestion(int index, qint64 productId);
  void setVariant(int index, std::optional<ProductImportVariantOption> variant);
  void updatePrice(int index, const QString& text);
  void updateQuantity(int index, const QString& text);
  void updateCondition(int index, const ItemCondition& condition);

  QCoro::Task<void> loadCatalogPreviews();
  QCoro::Task<void> loadVariants(int index);
  // None while a save runs, when a selected row is not valid, or when the save failed outright.
  QCoro::Task<std::optional<ProductImportSaveSummary>> confirm();

 Q_SIGNALS:
  // `index` is the draft that changed (-1: several); `structural` tells the cards must be built
  // again, not only their messages refreshed.
  void changed(int index, bool structural);

 private:
  void edited(int index, bool structural);

  std::shared_ptr<ProductImportRepository> repository_;
  std::shared_ptr<ProductCatalogLookupRepository> lookUp_;
  QList<ProductImportReviewDraft> drafts_;
  QHash<qint64, ProductCatalogPreview> previews_;
  bool loadingPreviews_ = false;
  bool saving_ = false;
  std::optional<QString> error_;
  std::optional<ProductImportSaveSummary> summary_;
  // Products whose save outcome stayed unknown: read back before they are sent again.
  std::shared_ptr<WriteDoubts> doubts_ = std::make_shared<WriteDoubts>();
};

}  // namespace brivel

Q_DECLARE_METATYPE(brivel::ProductImportReviewRouteData)
