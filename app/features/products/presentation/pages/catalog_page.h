// "/catalog": the platform catalogue with its search, filter bar (category, brand, sort, clear)
// and an endless grid of product cards (1, 2 or 3 a row, recycled as it scrolls). A card that is
// not in the store opens the add-to-store sheet over the product's items; a photo picked there
// is proposed once the items are stored.
#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QSet>
#include <QUrl>
#include <QWidget>

#include <memory>
#include <optional>

#include "app/core/network/settled_write.h"
#include "app/core/widgets/app_search_field.h"
#include "app/features/products/data/models/product.h"

class QStackedLayout;

namespace brivel {

class AppAdaptiveList;
class AppText;
class CatalogCubit;
class StatusBadge;
class HttpClient;
class ProductImageSuggestionRepository;
class Timer;
class TimerSource;

struct CatalogPageSeams {
  HttpClient* client = nullptr;
  QUrl fileHost;
  TimerSource* timers = nullptr;
};

class CatalogPage : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kDebounceMs = 450;
  static constexpr int kCardHeight = 168;

  explicit CatalogPage(std::optional<QString> initialSearch = std::nullopt, CatalogPageSeams seams = {}, QWidget* parent = nullptr);
  ~CatalogPage() override;

  static int columnsAt(int width);
  CatalogCubit& cubit() const { return *cubit_; }
  void onSearchChanged(const QString& text);
  QCoro::Task<void> openAddProductSheet(Product product);
  QCoro::Task<void> sendPhoto(qint64 productId, QString photo);
  QCoro::Task<void> pickSort();
  QCoro::Task<void> pickBrand();
  QCoro::Task<void> pickCategory();
  std::optional<qint64> openingId() const { return opening_; }
  AppAdaptiveList* list() const { return list_; }
  AppSearchField* searchField() const { return search_; }

 private:
  void render();
  void rebuildResults();
  QWidget* buildHeader();
  QString countText() const;
  QString headerKey() const;
  QWidget* cardFor(QWidget* recycled, int index);
  void onScroll();

  CatalogPageSeams seams_;
  HttpClient& client_;
  std::shared_ptr<ProductImageSuggestionRepository> suggestions_;
  std::shared_ptr<WriteDoubts> photoDoubts_ = std::make_shared<WriteDoubts>();
  CatalogCubit* cubit_;
  Timer* debounce_;
  QString pendingSearch_;
  QString fieldText_;
  std::optional<qint64> opening_;
  QStackedLayout* stack_;
  QWidget* body_ = nullptr;
  AppAdaptiveList* list_ = nullptr;
  AppText* footer_ = nullptr;
  StatusBadge* count_ = nullptr;
  QString headerKey_;
  QPointer<AppSearchField> search_;
  int shownKind_ = -1;
};

}  // namespace brivel
