// "/products/missing": the store's reports of products the catalogue lacks, with counts by
// status, a search, a status filter and a filter of reports the catalogue already carries, and a
// report added by name.
#pragma once

#include <QCoroTask>
#include <QFuture>
#include <QList>
#include <QStringList>
#include <QUrl>
#include <QPointer>
#include <QWidget>

#include "app/features/products/presentation/view_models/missing_products_view_model.h"

#include <memory>

namespace brivel {

class AppCard;
class AppChoiceChip;
class AppPage;
class AppSearchField;
class HttpClient;
class ProductImageProcessor;

struct MissingProductsPageSeams {
  HttpClient* client = nullptr;
  QUrl fileHost;
};

class MissingProductsPage : public QWidget {
  Q_OBJECT
 public:
  static inline const QString kCreateFailed = QStringLiteral("ثبت محصول ناموفق بود.");

  explicit MissingProductsPage(MissingProductsPageSeams seams = {}, QWidget* parent = nullptr);
  ~MissingProductsPage() override;

  MissingProductsViewModel& viewModel() const { return *viewModel_; }
  MissingProductsFilter& filter() { return filter_; }
  AppSearchField* searchField() const { return search_; }
  const QList<AppChoiceChip*>& statusChips() const { return statusChips_; }
  // The reports the filters let through, as the cards show them.
  QList<qint64> shownIds() const { return shownIds_; }
  void setStatusFilter(std::optional<MissingProductStatus> status);
  void toggleCatalogOnly();
  QCoro::Task<void> create();
  // The edit sheet of the report; completes when it closes.
  QCoro::Task<void> edit(MissingProduct report);
  void back();
  // The brand names, read once for every sheet of the page (empty after a failure).
  QFuture<QStringList> brands();
  std::shared_ptr<ProductImageProcessor> processor();

 private:
  void render();
  QWidget* buildTiles();
  QWidget* buildList();

  HttpClient& client_;
  QUrl fileHost_;
  std::shared_ptr<ProductImageProcessor> processor_;
  std::optional<QFuture<QStringList>> brands_;
  MissingProductsViewModel* viewModel_ = nullptr;
  MissingProductsFilter filter_;
  AppPage* page_ = nullptr;
  AppSearchField* search_ = nullptr;
  QWidget* tiles_ = nullptr;
  QWidget* chips_ = nullptr;
  QWidget* list_ = nullptr;
  QList<AppChoiceChip*> statusChips_;
  QList<qint64> shownIds_;
};

}  // namespace brivel
