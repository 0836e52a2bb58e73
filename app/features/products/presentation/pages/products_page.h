// "/products": every product of the store in memory, found by text and by active state, with
// the sellability summary and its correction tile above a grid of product cards (1, 2 or 3 a
// row). Only a screenful of cards exists; they are rebound as the grid scrolls. A card opens
// the store-item edit sheet; the page writes what it saves.
#pragma once

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QUrl>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

#include "app/core/network/settled_write.h"
#include "app/features/products/data/models/product.h"
#include "app/features/products/data/product_image_suggestion_repository.h"

class QStackedLayout;
class QVBoxLayout;

namespace brivel {

class AppAdaptiveList;
class AppChoiceChip;
class AppLifecycle;
class AppSearchField;
class AppText;
class HttpClient;
class ProductCardHeights;
class ProductRepository;
class ProductsCubit;
class Timer;
class TimerSource;

struct ProductsPageSeams {
  // Null: the application's client and file host.
  HttpClient* client = nullptr;
  QUrl fileHost;
  // Pushes a location and gives what it was popped with (the page's router by default).
  std::function<QCoro::Task<QVariant>(QString location)> push;
  TimerSource* timers = nullptr;
  AppLifecycle* lifecycle = nullptr;
};

class ProductsPage : public QWidget {
  Q_OBJECT
 public:
  enum class Filter { all, active, inactive };
  static constexpr int kDebounceMs = 250;

  explicit ProductsPage(ProductsPageSeams seams = {}, QWidget* parent = nullptr);
  ~ProductsPage() override;

  static QString filterLabel(Filter filter);
  // Cards a row at a list width.
  static int columnsAt(int width);

  ProductsCubit& cubit() const { return *cubit_; }
  QCoro::Task<void> loadSuggestions();
  void onQueryChanged(const QString& text);
  void clearSearch();
  void setFilter(Filter filter);
  QCoro::Task<void> editProduct(Product product);
  QCoro::Task<void> openCatalog();
  QCoro::Task<void> openSmartProducts();

  const QString& appliedQuery() const { return applied_; }
  Filter filter() const { return filter_; }
  // The products shown, as indexes into the loaded list.
  const QList<int>& shown() const { return shown_; }
  // all, active, inactive counts of the searched list.
  std::array<int, 3> chipCounts() const { return counts_; }
  bool isOpening(qint64 id) const { return opening_.contains(id); }
  const QHash<qint64, ProductImageSuggestion>& suggestions() const { return suggestions_; }
  AppAdaptiveList* list() const { return list_; }
  AppSearchField* searchField() const { return search_; }
  QList<AppChoiceChip*> chips() const { return chips_; }
  // Opens or closes the correction tile.
  void setCorrectionOpen(bool open);
  bool correctionOpen() const { return correctionOpen_; }
  QWidget* correctionList() const { return correctionList_; }

 Q_SIGNALS:
  void rendered();

 private:
  void render();
  QWidget* buildLoaded();
  QWidget* buildHeader();
  // Finds the products holding the applied query, then shows them through the filter.
  void applySearch();
  // Shows the found products that pass the filter.
  void applyFilter();
  void refreshHeader();
  void refreshBusy();
  void renderCorrectionList();
  QWidget* cardFor(QWidget* recycled, int index);
  QCoro::Task<void> store(qint64 productId, QList<SellerProductItem> items);

  ProductsPageSeams seams_;
  HttpClient& client_;
  std::shared_ptr<ProductRepository> repository_;
  std::shared_ptr<ProductImageSuggestionRepository> suggestionRepository_;
  ProductsCubit* cubit_;
  // Saves whose outcome stayed unknown: the next save of that product reads before it sends.
  std::shared_ptr<WriteDoubts> doubts_ = std::make_shared<WriteDoubts>();
  QStackedLayout* stack_ = nullptr;
  QWidget* body_ = nullptr;
  QString applied_;
  // The text the running debounce applies.
  QString pending_;
  Filter filter_ = Filter::all;
  Timer* debounce_;
  // Every product being opened: each card stays busy until its own sequence ends.
  QSet<qint64> opening_;
  QHash<qint64, ProductImageSuggestion> suggestions_;
  // Every loaded product's search text, made once per load, joined by blanks (which no searched
  // word holds) so that a word is looked for through the whole store at once; product i's text
  // ends at searchEnds_[i].
  QString searchText_;
  std::vector<qsizetype> searchEnds_;
  // Each loaded product's active state, beside the others for the filter's pass.
  std::vector<char> active_;
  // The products holding the applied query, as indexes into the loaded list.
  std::vector<int> found_;
  QList<int> shown_;
  std::array<int, 3> counts_{0, 0, 0};
  // The cards' heights by shape and width, for every card of the page.
  std::shared_ptr<ProductCardHeights> cardHeights_;
  bool correctionOpen_ = false;

  AppAdaptiveList* list_ = nullptr;
  AppSearchField* search_ = nullptr;
  QList<AppChoiceChip*> chips_;
  AppText* resultLine_ = nullptr;
  QWidget* emptyView_ = nullptr;
  AppText* emptyText_ = nullptr;
  QWidget* emptyClear_ = nullptr;
  QWidget* correctionTile_ = nullptr;
  QVBoxLayout* correctionBox_ = nullptr;
  QWidget* correctionList_ = nullptr;
};

}  // namespace brivel
