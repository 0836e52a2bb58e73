// The add-to-store sheet of the catalogue: the product's varieties to sell (the first picked),
// each with the seller's price, an opening stock, a warranty and a condition, and an optional
// photo. It sends nothing: it closes with the items to add and the photo, or with nothing.
#pragma once

#include <QCoroTask>
#include <QList>
#include <QUrl>
#include <QWidget>

#include <optional>

#include "app/features/products/data/models/product.h"

class QCheckBox;

namespace brivel {

class AppButton;
class AppTextField;
class ItemConditionFields;

struct AddToStoreResult {
  QList<SellerProductItem> items;
  // The chosen photo's file, none without one.
  std::optional<QString> photo;
};

class AddProductItemSheet : public QWidget {
  Q_OBJECT
 public:
  struct Variety {
    SellerProductItem item;
    ItemCondition condition;
    bool selected = false;
    QCheckBox* check = nullptr;
    QWidget* card = nullptr;
    QWidget* fields = nullptr;
    AppTextField* price = nullptr;
    AppTextField* quantity = nullptr;
    AppTextField* warranty = nullptr;
    ItemConditionFields* conditionFields = nullptr;
  };

  AddProductItemSheet(Product product, QList<SellerProductItem> items, QUrl fileHost = {}, QWidget* parent = nullptr);

  // The result when every picked variety passes; otherwise none, after the error toast.
  std::optional<AddToStoreResult> submit();
  void setSelected(int index, bool selected);
  void setPhoto(std::optional<QString> photo) { photo_ = std::move(photo); }

  const QList<Variety>& varieties() const { return varieties_; }
  bool showErrors() const { return showErrors_; }
  AppButton* addButton() const { return add_; }
  QString addLabel() const;

  static QCoro::Task<std::optional<AddToStoreResult>> open(QWidget* context, Product product, QList<SellerProductItem> items, QUrl fileHost);

 Q_SIGNALS:
  void submitted();

 private:
  QWidget* varietyCard(int index);
  void showError(const QString& text);

  Product product_;
  QList<Variety> varieties_;
  std::optional<QString> photo_;
  bool showErrors_ = false;
  std::optional<AddToStoreResult> result_;
  AppButton* add_ = nullptr;

 public:
  const std::optional<AddToStoreResult>& result() const { return result_; }
};

}  // namespace brivel
