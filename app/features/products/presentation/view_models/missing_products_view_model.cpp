/*
 * Keeps a page's list of reported products and runs its reads, edits and catalogue check as
 * coroutines. load() fills items_ and then starts checkCatalog(), whose workers fill matches_; the
 * edits call the repository first and change items_ only after it has answered. Until a wait is
 * over, a coroutine works on its own copies of the shared repository or search, and it checks its
 * QPointer before touching a member again. generation_ tells which catalogue check is current: a
 * worker holding another number stops without publishing.
 */
#include "app/features/products/presentation/view_models/missing_products_view_model.h"

#include <QPointer>

#include <vector>

#include "app/core/network/api_failure.h"
#include "app/features/products/data/product_repository.h"

namespace brivel {

QString MissingProductsFilter::haystackKey(const MissingProduct& report) {
  return productSearchKey(report.name + QLatin1Char(' ') + report.brand.value_or(QString()) + QLatin1Char(' ') + report.packageSize.value_or(QString()));
}

bool MissingProductsFilter::passesKeyed(const MissingProduct& report, const QHash<qint64, CatalogMatch>& matches, const QString& searchKey,
                                        const QString& reportKey) const {
  // The three filters are combined. catalogOnly goes by `matches`, so a report can enter or leave
  // the filtered list while a check runs.
  if (status && *status != report.status) return false;
  if (catalogOnly && !matches.contains(report.id)) return false;
  return searchKey.isEmpty() || reportKey.contains(searchKey);
}

bool MissingProductsFilter::passes(const MissingProduct& report, const QHash<qint64, CatalogMatch>& matches) const {
  return passesKeyed(report, matches, productSearchKey(search), haystackKey(report));
}

MissingProductCounts MissingProductCounts::of(const QList<MissingProduct>& items, int catalogMatchCount) {
  MissingProductCounts counts;
  // needsWork() is asked first, so a report is counted at most once. One that fits none of the
  // three tests is left out, and the counts may add up to less than the list's size.
  for (const MissingProduct& p : items) {
    if (p.needsWork()) ++counts.needWork;
    else if (p.status == MissingProductStatus::submitted) ++counts.submitted;
    else if (p.status == MissingProductStatus::approved) ++counts.approved;
  }
  counts.inCatalog = catalogMatchCount;
  return counts;
}

MissingProductsViewModel::MissingProductsViewModel(std::shared_ptr<MissingProductRepository> repository, CatalogSearch search, QObject* parent)
    : QObject(parent), repository_(std::move(repository)), search_(std::move(search)) {}

MissingProductsViewModel::~MissingProductsViewModel() { dispose(); }

void MissingProductsViewModel::dispose() {
  // The new number makes running workers stale. load() compares no generations, so it is disposed_
  // that keeps a late list from being stored.
  ++generation_;
  disposed_ = true;
}

std::optional<MissingProduct> MissingProductsViewModel::find(qint64 id) const {
  for (const MissingProduct& p : items_)
    if (p.id == id) return p;
  return std::nullopt;
}

void MissingProductsViewModel::replace(const MissingProduct& record) {
  // A record whose id is not in the list is not added, though changed() is still emitted.
  QList<MissingProduct> next = items_;
  for (MissingProduct& p : next)
    if (p.id == record.id) p = record;
  items_ = std::move(next);
  Q_EMIT changed();
}

QCoro::Task<void> MissingProductsViewModel::load() {
  QPointer<MissingProductsViewModel> self(this);
  std::shared_ptr<MissingProductRepository> repository = repository_;
  loading_ = true;
  error_.reset();
  Q_EMIT changed();
  // Stays empty only when the read threw, which tells a failure from an empty list. After a
  // failure the old items_ are kept and the check below runs over them.
  std::optional<QList<MissingProduct>> read;
  std::exception_ptr failure;
  try {
    read = co_await repository->list();
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self || disposed_) co_return;
  if (read) items_ = std::move(*read);
  else error_ = errorText(failure, kLoadFallback);
  loading_ = false;
  Q_EMIT changed();
  checkCatalog();  // runs on; the generation stops it
}

QCoro::Task<void> MissingProductsViewModel::checkCatalog() {
  QPointer<MissingProductsViewModel> self(this);
  const int generation = ++generation_;
  QList<MissingProduct> pending;
  for (const MissingProduct& p : items_)
    if (p.status != MissingProductStatus::approved) pending << p;
  // Matches of reports still open stay visible until their new answer comes; those of approved or
  // vanished reports go now.
  QHash<qint64, CatalogMatch> kept;
  for (const MissingProduct& p : pending)
    if (matches_.contains(p.id)) kept.insert(p.id, matches_.value(p.id));
  matches_ = std::move(kept);
  Q_EMIT changed();
  auto cursor = std::make_shared<int>(0);
  std::vector<QCoro::Task<void>> workers;
  // A QCoro task starts running when it is called, so the workers are all started before the first
  // is awaited. If the searches have to wait, 10 open reports give them indexes 0 to 3, and the
  // first to finish takes 4. With 2 reports, the last two workers find nothing left and return.
  for (int i = 0; i < kCatalogWorkers; ++i) workers.push_back(catalogWorker(generation, pending, cursor));
  for (QCoro::Task<void>& worker : workers) co_await std::move(worker);
  if (self && generation_ == generation) Q_EMIT changed();
}

QCoro::Task<void> MissingProductsViewModel::catalogWorker(int generation, QList<MissingProduct> pending, std::shared_ptr<int> cursor) {
  QPointer<MissingProductsViewModel> self(this);
  CatalogSearch search = search_;
  while (self && generation_ == generation) {
    // Read and advanced with no wait in between, so workers on one thread never take the same
    // report twice.
    const int index = (*cursor)++;
    if (index >= pending.size()) co_return;
    const MissingProduct report = pending.at(index);
    std::optional<CatalogMatch> match;
    try {
      const QList<CatalogMatch> answer = co_await search(report.name);
      match = bestCatalogMatch(report.name, answer);
    } catch (...) {
      match.reset();  // a failed search is no match
    }
    if (!self || generation_ != generation) co_return;
    // Copied after the wait: an earlier copy would lack, and then erase, what the other workers
    // stored meanwhile. Without a match, one kept from an earlier check is removed.
    QHash<qint64, CatalogMatch> next = matches_;
    if (match) next.insert(report.id, *match);
    else next.remove(report.id);
    matches_ = std::move(next);
    Q_EMIT changed();
  }
}

QCoro::Task<std::optional<MissingProduct>> MissingProductsViewModel::create(QString name) {
  QPointer<MissingProductsViewModel> self(this);
  std::shared_ptr<MissingProductRepository> repository = repository_;
  QList<MissingProductDraft> drafts{MissingProductDraft{name}};
  co_await repository->report(std::move(drafts));
  if (!self) co_return std::nullopt;
  co_await load();
  if (!self) co_return std::nullopt;
  // The new report is found by its name's key in the list just read; when several share the key,
  // the first in list order is returned.
  const QString key = compactProductKey(name);
  for (const MissingProduct& p : items_)
    if (compactProductKey(p.name) == key) co_return p;
  co_return std::nullopt;
}

QCoro::Task<MissingProductSaveResult> MissingProductsViewModel::save(MissingProduct product, QList<MissingProductUpload> uploads) {
  QPointer<MissingProductsViewModel> self(this);
  std::shared_ptr<MissingProductRepository> repository = repository_;
  MissingProductSaveResult result;
  std::optional<MissingProduct> latest;
  std::exception_ptr failure;
  try {
    latest = co_await repository->update(product);
    for (const MissingProductUpload& upload : uploads) {
      // A copy, so `latest` still holds the last accepted record if this upload throws. With three
      // uploads and the second failing, `uploaded` is 1 and `latest` is the first upload's answer.
      MissingProduct before = *latest;
      MissingProductUpload file = upload;
      latest = co_await repository->uploadPicture(std::move(before), std::move(file));
      ++result.uploaded;
    }
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) result.message = errorText(failure, kSaveFallback);
  // What went through stays: replacing nothing would have the next save upload it again.
  if (self && latest) replace(*latest);
  co_return result;
}

QCoro::Task<MissingProductSaveResult> MissingProductsViewModel::submit(MissingProduct product, QList<MissingProductUpload> uploads) {
  QPointer<MissingProductsViewModel> self(this);
  std::shared_ptr<MissingProductRepository> repository = repository_;
  MissingProductSaveResult result = co_await save(product, std::move(uploads));
  if (result.message || !self) co_return result;
  // save() published its record through replace(), so the list holds the server's answer, new
  // pictures included. The checks below go by that and not by the caller's `product`.
  const std::optional<MissingProduct> saved = find(product.id);
  if (!saved) {
    result.message = kSubmitFallback;
    co_return result;
  }
  if (const std::optional<QString> issue = saved->submitIssue()) {
    result.message = issue;
    co_return result;
  }
  std::optional<MissingProduct> sent;
  std::exception_ptr failure;
  try {
    sent = co_await repository->submit(product.id);
  } catch (...) {
    failure = std::current_exception();
  }
  // The save before this stands, so `uploaded` still goes back to the caller beside the message.
  if (failure) result.message = errorText(failure, kSubmitFallback);
  if (self && sent) replace(*sent);
  co_return result;
}

QCoro::Task<std::optional<QString>> MissingProductsViewModel::remove(MissingProduct product) {
  QPointer<MissingProductsViewModel> self(this);
  std::shared_ptr<MissingProductRepository> repository = repository_;
  std::exception_ptr failure;
  try {
    co_await repository->remove(product.id);
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) co_return errorText(failure, kRemoveFallback);
  if (self) {
    QList<MissingProduct> next;
    for (const MissingProduct& p : items_)
      if (p.id != product.id) next << p;
    items_ = std::move(next);
    Q_EMIT changed();
  }
  co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> MissingProductsViewModel::deletePicture(MissingProduct product, qint64 pictureId) {
  QPointer<MissingProductsViewModel> self(this);
  std::shared_ptr<MissingProductRepository> repository = repository_;
  std::optional<MissingProduct> answer;
  std::exception_ptr failure;
  try {
    answer = co_await repository->deletePicture(product.id, pictureId);
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) co_return errorText(failure, kDeletePictureFallback);
  if (self) replace(*answer);
  co_return std::nullopt;
}

MissingProductsViewModel::CatalogSearch catalogSearchOver(std::shared_ptr<ProductRepository> products) {
  return [products](QString name) -> QCoro::Task<QList<CatalogMatch>> {
    // A coroutine lambda reaches its captures through the closure object, which may be gone when
    // it resumes; this copy lives in the coroutine's own frame.
    std::shared_ptr<ProductRepository> repository = products;
    const std::optional<QString> query = name;
    const ProductListResponse page = co_await repository->searchCatalog(20, query, std::nullopt, std::nullopt);
    QList<CatalogMatch> matches;
    for (const Product& p : page.list) matches << CatalogMatch{p.name, p.brandName};
    co_return matches;
  };
}

}  // namespace brivel
