// "/products/import": the smart import's front door. It tells whether the matching service is
// ready, offers the three ways in (the shelf scan, which on the desktop only explains that it is
// done with a phone; the reports of products missing from the catalogue; a stock spreadsheet),
// reads and sends a picked spreadsheet under a full-page overlay and opens the review with what
// the analysis matched.
#pragma once

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "app/core/widgets/app_card.h"
#include "app/features/products/domain/product_import_models.h"

class QStackedLayout;

namespace brivel {

class AppButton;
class AppPage;
class HttpClient;
class ProductImportViewModel;

struct ProductImportReviewRouteData;

struct ProductImportPageSeams {
  HttpClient* client = nullptr;
  // Absent: the review is pushed on the router.
  std::function<void(const ProductImportReviewRouteData&)> openReview;
};

class ProductImportPage : public QWidget {
  Q_OBJECT
 public:
  static inline const QString kSpreadsheetGroup = QStringLiteral("خروجی انبار");

  explicit ProductImportPage(ProductImportPageSeams seams = {}, QWidget* parent = nullptr);
  ~ProductImportPage() override;

  ProductImportViewModel& viewModel() const { return *viewModel_; }
  int missingCount() const { return missingCount_; }
  QCoro::Task<void> loadMissingCount();
  QCoro::Task<void> pickSpreadsheet();
  QCoro::Task<void> scanShelf();
  QCoro::Task<void> openReview(std::optional<QList<ProductImportCandidate>> candidates);
  void back();

  AppCard* shelfTile() const { return shelfTile_; }
  AppCard* missingTile() const { return missingTile_; }
  AppCard* spreadsheetTile() const { return spreadsheetTile_; }
  QWidget* overlay() const { return overlay_; }
  QWidget* errorBanner() const { return errorBanner_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void render();
  QWidget* buildHero();
  QWidget* buildSteps();
  QWidget* buildGuide();
  AppCard* buildTile(int kind);

  HttpClient& client_;
  std::function<void(const ProductImportReviewRouteData&)> openReview_;
  ProductImportViewModel* viewModel_;
  QStackedLayout* stack_;
  QWidget* skeleton_;
  QPointer<AppPage> page_;
  QWidget* overlay_;
  QPointer<QWidget> errorBanner_;
  QPointer<AppCard> shelfTile_;
  QPointer<AppCard> missingTile_;
  QPointer<AppCard> spreadsheetTile_;
  int missingCount_ = 0;
};

}  // namespace brivel
