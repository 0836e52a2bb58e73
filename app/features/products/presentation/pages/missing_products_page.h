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

#include <functional>

class QStackedLayout;
class QVBoxLayout;

#include "app/features/products/presentation/view_models/missing_products_view_model.h"

#include <memory>

namespace brivel {

class AppAdaptiveList;
class AppCard;
class AppChoiceChip;
class AppEmptyState;
class AppSearchField;
class AppStatTile;
class HttpClient;
class ProductImageProcessor;

struct MissingProductsPageSeams {
  HttpClient* client = nullptr;
  QUrl fileHost;
};

// What a report still lacks before it can be sent: picture, brand, variety, price.
QStringList missingProductToDo(const MissingProduct& report);

// One report of the grid, refilled for another report as the list scrolls.
class MissingProductCard : public QWidget {
  Q_OBJECT
 public:
  MissingProductCard(QUrl fileHost, std::function<void(qint64)> onTap, std::function<void(CatalogMatch)> onAddFromCatalog);
  void bind(const MissingProduct& report, const std::optional<CatalogMatch>& match);
  qint64 reportId() const { return id_; }
  AppCard* card() const { return card_; }

 private:
  QUrl fileHost_;
  std::function<void(qint64)> onTap_;
  std::function<void(CatalogMatch)> onAddFromCatalog_;
  qint64 id_ = 0;
  AppCard* card_ = nullptr;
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
  void setSearch(const QString& text);
  void toggleCatalogOnly();
  AppAdaptiveList* list() const { return list_; }
  QCoro::Task<void> create();
  // The edit sheet of the report; completes when it closes.
  QCoro::Task<void> edit(MissingProduct report);
  void back();
  // The brand names, read once for every sheet of the page (empty after a failure).
  QFuture<QStringList> brands();
  std::shared_ptr<ProductImageProcessor> processor();

 private:
  void render();
  void applyFilters();
  QWidget* buildTiles();
  void updateTiles();
  QWidget* buildChips();
  QWidget* buildNoResult();
  QWidget* buildListView();
  QWidget* cardFor(QWidget* recycled, int index);
  static void replaceIn(QVBoxLayout* box, QWidget*& slot, QWidget* next);

  HttpClient& client_;
  QUrl fileHost_;
  std::shared_ptr<ProductImageProcessor> processor_;
  std::optional<QFuture<QStringList>> brands_;
  MissingProductsViewModel* viewModel_ = nullptr;
  MissingProductsFilter filter_;
  QStackedLayout* stack_ = nullptr;
  QWidget* body_ = nullptr;
  AppAdaptiveList* list_ = nullptr;
  QVBoxLayout* headerBox_ = nullptr;
  AppSearchField* search_ = nullptr;
  QWidget* tiles_ = nullptr;
  QWidget* chips_ = nullptr;
  QWidget* noResult_ = nullptr;
  QList<AppStatTile*> statTiles_;
  AppCard* catalogTile_ = nullptr;
  QStringList chipsKey_;
  QList<std::optional<MissingProductStatus>> chipStatuses_;
  int noResultState_ = 0;
  // The search key of each report, in list order, while the reports stay the same.
  QStringList haystacks_;
  QList<AppChoiceChip*> statusChips_;
  QList<qint64> shownIds_;
};

}  // namespace brivel
