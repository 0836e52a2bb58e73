/*
 * Turns analysed rows into drafts the seller can correct, judges whether each can be saved, and
 * saves the selected ones. A draft works out its options, varieties and issues at each call from
 * the chosen product and the variety reads stored on it. The setters change one draft and finish
 * in edited(); the lookups and confirm() emit changed() themselves. Rows are named by index, which
 * holds because drafts_ is filled once, in the constructor. Coroutines check a QPointer after a
 * wait and keep their repositories alive with local copies.
 */
#include "app/features/products/presentation/view_models/product_import_review_view_model.h"

#include <QPointer>

#include "app/core/network/api_failure.h"
#include "app/core/utils/digits.h"
#include "app/features/products/data/product_catalog_lookup_repository.h"
#include "app/features/products/data/product_import_repository.h"
#include "app/features/products/domain/typed_number.h"
#include "app/features/products/presentation/widgets/product_image_suggestion_section.h"

namespace brivel {

namespace {

const QString kVariantsFailed = QStringLiteral("تنوع\u200cهای این محصول دریافت نشد؛ دوباره تلاش کنید.");

}  // namespace

// productId is set first because selectedMatch() reads it. A row starts out selected only with a
// matched product and a score of at least 0.8; 0.79 leaves it unselected. Price and stock play no
// part, so a selected row may still be invalid.
ProductImportReviewDraft::ProductImportReviewDraft(ProductImportCandidate c) : candidate(std::move(c)) {
  productId = candidate.productId;
  variant = defaultVariant(selectedMatch());
  price = candidate.price;
  quantity = candidate.quantity;
  priceText = price ? formatAmount(double(*price)) : QString();
  quantityText = quantity ? QString::number(*quantity) : QString();
  selected = candidate.productId && candidate.confidenceScore >= 0.8;
}

// The analysed product is added last when the options lack it, so that selectedMatch() can find
// it: options 5 and 8 with product 12 give 5, 8, 12. With a productItemId the added option carries
// one variety, and loadVariants() then reads none for it.
QList<ProductImportMatchOption> ProductImportReviewDraft::matches() const {
  QList<ProductImportMatchOption> options = candidate.matches;
  if (candidate.productId &&
      std::none_of(options.begin(), options.end(), [&](const ProductImportMatchOption& o) { return o.productId == *candidate.productId; })) {
    ProductImportMatchOption own;
    own.productId = *candidate.productId;
    own.name = candidate.productName.value_or(kMatchedFallbackName);
    if (candidate.productItemId)
      own.variants << ProductImportVariantOption{candidate.productItemId, QStringLiteral("تنوع پیشنهادی"), std::nullopt, std::nullopt, true};
    options << own;
  }
  return options;
}

std::optional<ProductImportMatchOption> ProductImportReviewDraft::selectedMatch() const {
  if (!productId) return std::nullopt;
  for (const ProductImportMatchOption& o : matches())
    if (o.productId == *productId) return o;
  return std::nullopt;
}

std::optional<ProductImportMatchOption> ProductImportReviewDraft::previewMatch() const {
  if (std::optional<ProductImportMatchOption> chosen = selectedMatch()) return chosen;
  const QList<ProductImportMatchOption> all = matches();
  return all.isEmpty() ? std::nullopt : std::optional(all.first());
}

// Varieties that came with the option win over those read later. A product not read yet gives an
// empty list, just like one without varieties; variantsLoading() and variantsError() tell the
// cases apart.
QList<ProductImportVariantOption> ProductImportReviewDraft::availableVariants() const {
  const std::optional<ProductImportMatchOption> match = selectedMatch();
  if (match && !match->variants.isEmpty()) return match->variants;
  if (productId) return variantsByProduct.value(*productId);
  return {};
}

bool ProductImportReviewDraft::variantsLoading() const {
  if (!productId || variantsByProduct.contains(*productId)) return false;
  const std::optional<ProductImportMatchOption> match = selectedMatch();
  return !(match && !match->variants.isEmpty()) && loadingVariants.contains(*productId);
}

std::optional<QString> ProductImportReviewDraft::variantsError() const {
  if (!productId || variantsByProduct.contains(*productId) || !variantErrors.contains(*productId)) return std::nullopt;
  const std::optional<ProductImportMatchOption> match = selectedMatch();
  if (match && !match->variants.isEmpty()) return std::nullopt;
  return variantErrors.value(*productId);
}

std::optional<QString> ProductImportReviewDraft::variantIssue() const {
  if (selected && variantsError()) return variantsError();
  if (selected && hasVariants() && !variant) return kVariantMissing;
  return std::nullopt;
}

// The missing-match sentence is given even for an unselected row; the others concern only rows to
// be saved. Price 0 is refused while stock 0 is accepted. A variety read still running adds
// nothing here, but isValid() refuses the row.
QStringList ProductImportReviewDraft::blockingIssues() const {
  QStringList issues;
  if (matches().isEmpty()) issues << candidate.noMatchReason().value_or(QStringLiteral("پیشنهادی برای این کالا نیامد."));
  if (!selected) return issues;
  if (const std::optional<QString> v = variantIssue()) issues << *v;
  if (!price) issues << QStringLiteral("قیمت فروش را وارد کنید.");
  else if (*price <= 0) issues << QStringLiteral("قیمت فروش باید بیشتر از صفر باشد.");
  if (!quantity) issues << QStringLiteral("موجودی را وارد کنید.");
  else if (*quantity < 0) issues << QStringLiteral("موجودی نمی\u200cتواند منفی باشد.");
  if (const std::optional<QString> c = conditionIssue()) issues << *c;
  return issues;
}

bool ProductImportReviewDraft::hasIssue() const {
  return hasConfidenceWarning() || hasBlockingIssue() || hasAnalysisWarning() || needsProductSelection();
}

// Takes no account of `selected`; confirm() applies it to the selected rows. toUpdate() depends on
// it, since it writes 0 for a missing product, price or stock.
bool ProductImportReviewDraft::isValid() const {
  // Varieties not known yet (still read, or the read failed) keep the row from being saved as
  // the product's main item by mistake.
  return productId && !variantsLoading() && !variantsError() && !(hasVariants() && !variant) && price && *price > 0 && quantity && *quantity >= 0 &&
         !conditionIssue();
}

// The old variety belongs to the old product, so it gives way to the analysed one if the new
// option has it, else to none. Varieties already read stay stored by product and serve again if it
// is chosen later.
void ProductImportReviewDraft::setProduct(std::optional<qint64> id) {
  productId = id;
  variant = defaultVariant(selectedMatch());
}

std::optional<ProductImportVariantOption> ProductImportReviewDraft::defaultVariant(const std::optional<ProductImportMatchOption>& match) const {
  if (!match || !candidate.productItemId) return std::nullopt;
  for (const ProductImportVariantOption& v : match->variants)
    if (v.id == candidate.productItemId) return v;
  return std::nullopt;
}

ProductImportReviewUpdate ProductImportReviewDraft::toUpdate() const {
  return ProductImportReviewUpdate{productId.value_or(0), price.value_or(0), quantity.value_or(0), variant, condition};
}

ProductImportReviewViewModel::ProductImportReviewViewModel(std::shared_ptr<ProductImportRepository> repository, QList<ProductImportCandidate> candidates,
                                                           std::shared_ptr<ProductCatalogLookupRepository> lookUp, QObject* parent)
    : QObject(parent), repository_(std::move(repository)), lookUp_(std::move(lookUp)) {
  drafts_.reserve(candidates.size());
  for (ProductImportCandidate& c : candidates) drafts_.append(ProductImportReviewDraft(std::move(c)));
}

int ProductImportReviewViewModel::issueCount() const {
  return int(std::count_if(drafts_.begin(), drafts_.end(), [](const ProductImportReviewDraft& d) { return d.hasIssue(); }));
}

int ProductImportReviewViewModel::selectedCount() const {
  return int(std::count_if(drafts_.begin(), drafts_.end(), [](const ProductImportReviewDraft& d) { return d.selected; }));
}

std::optional<ProductCatalogPreview> ProductImportReviewViewModel::catalogPreviewFor(const std::optional<ProductImportMatchOption>& match) const {
  if (!match || !previews_.contains(match->productId)) return std::nullopt;
  return previews_.value(match->productId);
}

// After an edit the last summary no longer describes the rows, so it is dropped; error_ stays
// until confirm() clears or replaces it.
void ProductImportReviewViewModel::edited(int index, bool structural) {
  summary_.reset();
  Q_EMIT changed(index, structural);
}

void ProductImportReviewViewModel::setSelected(int index, bool value) {
  if (index < 0 || index >= drafts_.size() || drafts_[index].matches().isEmpty()) return;
  drafts_[index].selected = value;
  edited(index, true);
}

void ProductImportReviewViewModel::selectCatalogSuggestion(int index, qint64 productId) {
  if (index < 0 || index >= drafts_.size()) return;
  drafts_[index].setProduct(productId);
  drafts_[index].selected = true;
  edited(index, true);
  // Runs on without being awaited and reports through changed(). It returns at once when the
  // varieties are known or there is no lookup.
  loadVariants(index);
}

void ProductImportReviewViewModel::setVariant(int index, std::optional<ProductImportVariantOption> variant) {
  if (index < 0 || index >= drafts_.size()) return;
  drafts_[index].variant = std::move(variant);
  edited(index, true);
}

void ProductImportReviewViewModel::updatePrice(int index, const QString& text) {
  if (index < 0 || index >= drafts_.size()) return;
  drafts_[index].priceText = text;
  drafts_[index].price = parseTypedNumber(text);
  edited(index, false);
}

void ProductImportReviewViewModel::updateQuantity(int index, const QString& text) {
  if (index < 0 || index >= drafts_.size()) return;
  drafts_[index].quantityText = text;
  drafts_[index].quantity = parseTypedNumber(text);
  edited(index, false);
}

void ProductImportReviewViewModel::updateCondition(int index, const ItemCondition& condition) {
  if (index < 0 || index >= drafts_.size()) return;
  drafts_[index].condition = condition;
  edited(index, false);
}

QCoro::Task<void> ProductImportReviewViewModel::loadCatalogPreviews() {
  if (loadingPreviews_) co_return;
  QPointer<ProductImportReviewViewModel> self(this);
  const std::shared_ptr<ProductCatalogLookupRepository> lookUp = lookUp_;
  loadingPreviews_ = true;
  Q_EMIT changed(-1, true);
  QList<ProductImportMatchOption> options;
  // The options of all rows go out in one call. previews_ is keyed by product, so rows offering
  // the same product share one preview.
  for (const ProductImportReviewDraft& d : drafts_) options << d.matches();
  QList<QPair<qint64, ProductCatalogPreview>> previews;
  if (lookUp) {
    QCoro::Task<QList<QPair<qint64, ProductCatalogPreview>>> resolved = lookUp->resolve(std::move(options));
    previews = co_await std::move(resolved);
  }
  if (!self) co_return;
  for (const auto& [id, preview] : previews) previews_.insert(id, preview);
  loadingPreviews_ = false;
  Q_EMIT changed(-1, true);
}

QCoro::Task<void> ProductImportReviewViewModel::loadVariants(int index) {
  if (index < 0 || index >= drafts_.size() || !lookUp_) co_return;
  ProductImportReviewDraft& draft = drafts_[index];
  if (!draft.productId) co_return;
  const qint64 productId = *draft.productId;
  const std::optional<ProductImportMatchOption> match = draft.selectedMatch();
  // No read is needed when the option brings varieties, when one has finished, or while one is
  // running. A product whose read failed is in none of these cases, so calling again is the retry.
  if ((match && !match->variants.isEmpty()) || draft.variantsByProduct.contains(productId) || draft.loadingVariants.contains(productId)) co_return;
  QPointer<ProductImportReviewViewModel> self(this);
  const std::shared_ptr<ProductCatalogLookupRepository> lookUp = lookUp_;
  draft.loadingVariants.insert(productId);
  draft.variantErrors.remove(productId);
  Q_EMIT changed(index, true);
  std::optional<QList<ProductImportVariantOption>> loaded;
  std::exception_ptr failure;
  try {
    loaded = co_await lookUp->variantsFor(productId);
  } catch (...) {
    failure = std::current_exception();
  }
  // The drafts list is fixed for the model's life, so the index still names the same row.
  if (!self) co_return;
  // Fetched again instead of carried across the wait: had the QList been copied meanwhile,
  // non-const access would detach it and leave an older reference pointing at the other copy.
  ProductImportReviewDraft& after = drafts_[index];
  after.loadingVariants.remove(productId);
  if (loaded) {
    // Stored under the product that was read, even if another has been chosen since. An empty list
    // is stored too, and marks the product as having no varieties.
    after.variantsByProduct.insert(productId, *loaded);
    // Chosen for the seller only when a single entry without a varietyItemId came back, the
    // product is still the chosen one and no variety is set. Two entries, or one with a
    // varietyItemId, are left to the seller.
    if (after.productId == productId && !after.variant && loaded->size() == 1 && !loaded->first().varietyItemId) after.variant = loaded->first();
  } else {
    after.variantErrors.insert(productId, kVariantsFailed);
  }
  Q_EMIT changed(index, true);
}

QCoro::Task<std::optional<ProductImportSaveSummary>> ProductImportReviewViewModel::confirm() {
  if (saving_) co_return std::nullopt;
  // One invalid selected row stops the whole save before anything is sent; unselected rows are not
  // checked.
  if (std::any_of(drafts_.begin(), drafts_.end(), [](const ProductImportReviewDraft& d) { return d.selected && !d.isValid(); })) {
    error_ = kInvalidSelection;
    Q_EMIT changed(-1, false);
    co_return std::nullopt;
  }
  QPointer<ProductImportReviewViewModel> self(this);
  const std::shared_ptr<ProductImportRepository> repository = repository_;
  // save() gets a bare pointer, so this copy keeps the object alive if the model is deleted during
  // the wait.
  const std::shared_ptr<WriteDoubts> doubts = doubts_;
  saving_ = true;
  error_.reset();
  summary_.reset();
  Q_EMIT changed(-1, true);
  QList<ProductImportReviewUpdate> updates;
  int selected = 0;
  for (const ProductImportReviewDraft& d : drafts_)
    if (d.selected) {
      ++selected;
      updates << d.toUpdate();
    }
  // Counted now because onSaved deselects rows as products are stored: 5 rows with 3 selected give
  // 2 skipped, while counting after a full success would give 5.
  const int skipped = int(drafts_.size()) - selected;
  // The model may be gone when this is called, hence the check. Rows are matched by product, so
  // all selected rows of a stored product are deselected together.
  std::function<void(qint64)> onSaved = [self](qint64 productId) {
    if (!self) return;
    for (ProductImportReviewDraft& d : self->drafts_)
      if (d.selected && d.productId == productId) d.selected = false;
    Q_EMIT self->changed(-1, true);
  };
  std::optional<ProductImportSaveSummary> result;
  std::exception_ptr failure;
  try {
    QCoro::Task<ProductImportSaveSummary> saved = repository->save(std::move(updates), doubts.get(), std::move(onSaved));
    result = co_await std::move(saved);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return std::nullopt;
  saving_ = false;
  if (failure) {
    // A refusal reads as the server worded it, like a photo proposal's.
    error_ = suggestionFailureText(failure);
    Q_EMIT changed(-1, true);
    co_return std::nullopt;
  }
  result->skippedCount = skipped;
  summary_ = result;
  // A partial result sets both the summary and the error. Rows that onSaved did not deselect
  // remain selected, so the next confirm() sends those.
  if (result->hasFailures())
    error_ = QString::number(result->failures.size()) + QStringLiteral(" گروه محصول ثبت نشد. موارد موفق دوباره ارسال نمی\u200cشوند.");
  Q_EMIT changed(-1, true);
  co_return result;
}

}  // namespace brivel
