// The store-item edit sheet of the products page: the product's sellability and photo proposal,
// then one card per store item (price, stock, active, warranty, condition). Saving checks every
// row and closes with the edited items; the opener sends them. Closing any other way gives none.
#pragma once

#include <QCoroTask>
#include <QList>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "app/features/products/data/models/product.h"

class QVBoxLayout;

namespace brivel {

class AppButton;
class AppSwitch;
class AppTextField;
class ItemConditionFields;
class ProductImageSuggestionRepository;
class ProductRepository;

struct EditProductItemSheetArgs {
  Product product;
  QList<SellerProductItem> items;
  std::optional<ProductAvailability> availability;
  // The opener's refresh, awaited after every availability read that succeeded.
  std::function<QCoro::Task<void>()> onChanged;
  // Stores the edited items; throws the failure to show. The sheet stays open with everything
  // typed until it succeeds.
  std::function<QCoro::Task<void>(QList<SellerProductItem>)> store;
  std::shared_ptr<ProductRepository> repository;
  std::shared_ptr<ProductImageSuggestionRepository> suggestions;
  QUrl fileHost;
};

class EditProductItemSheet : public QWidget {
  Q_OBJECT
 public:
  struct Row {
    SellerProductItem item;
    ItemCondition condition;
    bool active = true;
    AppTextField* price = nullptr;
    AppTextField* quantity = nullptr;
    AppTextField* warranty = nullptr;
    AppSwitch* activeSwitch = nullptr;
    ItemConditionFields* conditionFields = nullptr;
  };

  explicit EditProductItemSheet(EditProductItemSheetArgs args, QWidget* parent = nullptr);

  // The edited items when every row passes; otherwise none, after the error toast.
  std::optional<QList<SellerProductItem>> save();
  QCoro::Task<void> refreshAvailability();
  // Checks the rows, stores them through `store` and closes once they are stored.
  QCoro::Task<void> submit();
  bool storing() const { return storing_; }

  const QList<Row>& rows() const { return rows_; }
  bool showErrors() const { return showErrors_; }
  const std::optional<ProductAvailability>& availability() const { return availability_; }
  AppButton* saveButton() const { return save_; }
  static QString saveLabel(int rows);

  // Opens the sheet and gives the edited items, none when it was closed without saving.
  static QCoro::Task<std::optional<QList<SellerProductItem>>> open(QWidget* context, EditProductItemSheetArgs args);

 Q_SIGNALS:
  void saved(QList<SellerProductItem> items);

 private:
  QWidget* rowCard(int index);
  void renderAvailability();

  EditProductItemSheetArgs args_;
  QList<Row> rows_;
  bool showErrors_ = false;
  bool storing_ = false;
  std::optional<ProductAvailability> availability_;
  QVBoxLayout* availabilityBox_ = nullptr;
  AppButton* save_ = nullptr;
};

}  // namespace brivel
