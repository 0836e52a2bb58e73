// "/products/import/review": one card per analysed row to check the catalogue match, pick the
// product and variety, type the store's price and stock, set the condition and confirm the
// selected rows into the store. Cards are recycled as the list scrolls; what was typed lives in
// the state holder by row, so a card built again shows it.
#pragma once

#include <QCoroTask>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

#include "app/features/products/presentation/view_models/product_import_review_view_model.h"

class QProgressBar;
class QVBoxLayout;

namespace brivel {

class AppAdaptiveList;
class AppButton;
class AppChoiceChip;
class AppText;
class HttpClient;
class ProductImportReviewCard;

struct ProductImportReviewPageSeams {
  HttpClient* client = nullptr;
  QUrl fileHost;
  // Leaving the review (done, or no data); absent: "/products/import" as a new location.
  std::function<void()> leave;
};

class AppCard;
class AppNotice;
class AppPickerField;
class AppTextField;
class ItemConditionFields;
class StatusBadge;
class TintedFrame;

// One row's card, rebound to another row as the list recycles it.
class ProductImportReviewCard : public QWidget {
  Q_OBJECT
 public:
  ProductImportReviewCard(ProductImportReviewViewModel* viewModel, QUrl fileHost);

  int index() const { return index_; }
  // Builds the card for draft `index` at the list's row width.
  void bind(int index, int width);
  // Messages, borders and badges of the bound draft, leaving the fields as they are.
  void refreshState();

  AppButton* selectButton() const { return select_; }
  AppTextField* priceField() const { return price_; }
  AppTextField* quantityField() const { return quantity_; }
  AppPickerField* variantField() const { return variantField_; }
  ItemConditionFields* conditionFields() const { return condition_; }
  QList<AppCard*> suggestionCards() const { return suggestions_; }
  QWidget* problemNotice() const { return problems_; }

 private:
  QCoro::Task<void> pickVariant();
  void fillProblems();

  ProductImportReviewViewModel* viewModel_;
  QUrl fileHost_;
  int index_ = -1;
  QVBoxLayout* body_;
  TintedFrame* frame_ = nullptr;
  StatusBadge* status_ = nullptr;
  QWidget* problemsHost_ = nullptr;
  QPointer<QWidget> problems_;
  AppButton* select_ = nullptr;
  AppTextField* price_ = nullptr;
  AppTextField* quantity_ = nullptr;
  AppPickerField* variantField_ = nullptr;
  AppText* variantError_ = nullptr;
  ItemConditionFields* condition_ = nullptr;
  QList<AppCard*> suggestions_;
  QWidget* headerRow_ = nullptr;
};

class ProductImportReviewPage : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kMaxWidth = 1050;
  // Rebuilds after changes come at most this often.
  static constexpr int kRebuildSpacingMs = 80;

  explicit ProductImportReviewPage(std::optional<ProductImportReviewRouteData> data, ProductImportReviewPageSeams seams = {},
                                   QWidget* parent = nullptr);
  ~ProductImportReviewPage() override;

  // None without route data.
  ProductImportReviewViewModel* viewModel() const { return viewModel_; }
  bool issuesOnly() const { return issuesOnly_; }
  void setIssuesOnly(bool on);
  // Drafts shown, in analysis order.
  const QList<int>& shown() const { return shown_; }
  AppAdaptiveList* list() const { return list_; }
  AppButton* confirmButton() const { return confirm_; }
  QWidget* errorStrip() const { return errorStrip_; }
  // The card of draft `index` while it is on screen.
  ProductImportReviewCard* cardOf(int index) const;
  QCoro::Task<void> confirm();
  QUrl fileHost() const { return fileHost_; }
  // The width the cards are laid out at.
  int rowWidth() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void applyChromeInsets();
  void onChanged(int index, bool structural);
  void rebuild();
  void refreshHeader();
  void refreshChrome();
  // The error strip and the confirm button; the selected count.
  int refreshConfirm();
  QWidget* buildHeader();

  HttpClient& client_;
  QUrl fileHost_;
  std::function<void()> leave_;
  ProductImportReviewViewModel* viewModel_ = nullptr;
  bool issuesOnly_ = false;
  QList<int> shown_;
  AppAdaptiveList* list_ = nullptr;
  QWidget* header_ = nullptr;
  QWidget* errorStrip_ = nullptr;
  AppText* errorText_ = nullptr;
  AppButton* confirm_ = nullptr;
  AppText* empty_ = nullptr;
  QList<AppText*> counters_;
  QProgressBar* progress_ = nullptr;
  AppChoiceChip* issuesChip_ = nullptr;
  QPointer<QWidget> summaryBox_;
  bool summaryShown_ = false;
  // Which side of each width rule the cards were built on.
  int builtBands_ = -1;
  bool rebuildQueued_ = false;
  QElapsedTimer lastRebuild_;
  QList<int> lastShown_;
  QPointer<class ChromeScope> chrome_;
};

}  // namespace brivel
