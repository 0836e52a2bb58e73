// The sheet in which the seller completes one missing-product report and sends it for review:
// name, brand from the platform's list, the main variety, description, price, stock and up to
// five pictures, each new one whitened before it goes up. Drafts and rejected reports are
// edited; a submitted one is read only; an approved one leads to the catalogue or the store.
//
// The fields keep what was typed until a save succeeds. Pictures the server already holds after a
// failed save leave the pending list, so a retry sends only the rest.
#pragma once

#include <QCoroTask>
#include <QFuture>
#include <QImage>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <QWidget>

#include <memory>
#include <optional>

#include "app/core/theme/adaptive_color.h"
#include "app/features/products/data/product_image_processor.h"
#include "app/features/products/domain/product_variety.h"
#include "app/features/products/presentation/view_models/missing_products_view_model.h"

class QHBoxLayout;
class QVBoxLayout;

namespace brivel {

class AppButton;
class AppHint;
class AppPickerField;
class AppText;
class AppTextField;

struct MissingProductEditSheetArgs {
  MissingProduct product;
  MissingProductsViewModel* viewModel = nullptr;
  // The brand names, read once for every sheet of the page.
  QFuture<QStringList> brands;
  std::shared_ptr<ProductImageProcessor> processor;
  QUrl fileHost;
};

class MissingProductEditSheet : public QWidget {
  Q_OBJECT
 public:
  static inline const QString kNameMissing = QStringLiteral("نام محصول را وارد کنید.");
  static inline const QString kPictureMissing = QStringLiteral("یک تصویر برای محصول اضافه کنید.");
  static inline const QString kCloseUnsaved = QStringLiteral("تغییراتی که ذخیره نکرده‌اید از بین می‌رود. بسته شود؟");
  static constexpr int kMaxPictures = 5;

  // A picture picked here and not uploaded yet.
  struct Pending {
    int key = 0;
    QString path;
    std::optional<ProcessedProductImage> processed;
    bool useOriginal = false;
    QImage originalThumb;
    QImage processedThumb;
  };

  explicit MissingProductEditSheet(MissingProductEditSheetArgs args, QWidget* parent = nullptr);
  ~MissingProductEditSheet() override;

  // The first name of `brands` whose search key equals the brand's; none for a blank brand.
  static std::optional<QString> matchBrand(const std::optional<QString>& brand, const QStringList& brands);

  const MissingProduct& product() const { return product_; }
  const QList<Pending>& pending() const { return pending_; }
  bool busy() const { return busy_; }
  const std::optional<QString>& error() const { return error_; }
  const std::optional<QString>& brand() const { return brand_; }
  bool brandsLoading() const { return brandsLoading_; }
  std::optional<ProductVarietyKind> varietyKind() const { return kind_; }
  const std::optional<QString>& unit() const { return unit_; }
  const std::optional<QString>& storedVariety() const { return storedVariety_; }

  bool editable() const { return product_.needsWork(); }
  bool enabled() const { return editable() && !busy_; }
  int pictureCount() const { return int(product_.pictures.size() + pending_.size()); }
  bool canAddPicture() const { return pictureCount() < kMaxPictures; }
  bool processing() const;
  QList<MissingProductUpload> uploads() const;
  bool brandUnknown() const;
  std::optional<QString> varietyText() const;
  // The working record with what the fields hold; an empty field keeps the stored value.
  MissingProduct draft() const;
  // Fields that differ from the record, or pictures not uploaded yet: closing asks first.
  bool hasUnsavedInput() const;

  QCoro::Task<void> save();
  QCoro::Task<void> submit();
  QCoro::Task<void> remove();
  QCoro::Task<void> removePicture(qint64 pictureId);
  QCoro::Task<void> pickBrand();
  QCoro::Task<void> pickPictures();
  void openApproved();
  void chooseKind(ProductVarietyKind kind);
  void setUnit(const QString& unit);
  void toggleOriginal(int key);
  void dropPending(int key);

  AppTextField* nameField() const { return name_; }
  AppTextField* descriptionField() const { return description_; }
  AppTextField* priceField() const { return price_; }
  AppTextField* quantityField() const { return quantity_; }
  AppTextField* varietyValueField() const { return varietyValue_; }
  AppPickerField* brandField() const { return brandField_; }
  AppButton* saveButton() const { return saveButton_; }
  AppButton* submitButton() const { return submitButton_; }
  AppButton* approvedButton() const { return approvedButton_; }
  AppButton* deleteButton() const { return deleteButton_; }
  QWidget* addTile() const { return addTile_; }

  // Opens the sheet over the window of `context`; completes when it closes.
  static QCoro::Task<void> open(QWidget* context, MissingProductEditSheetArgs args);

 Q_SIGNALS:
  void refreshed();

 private:
  QCoro::Task<void> awaitBrands();
  QCoro::Task<void> processPending(int key, QString path);
  QCoro::Task<void> store(bool send);
  void refresh();
  void orderFocus();
  void buildStrip();
  void buildVariety();
  void buildActions();
  QWidget* storedTile(const MissingProductPicture& picture, bool cover);
  QWidget* pendingTile(const Pending& picture);

  MissingProductEditSheetArgs args_;
  const MissingProduct opened_;
  MissingProduct product_;
  QPointer<MissingProductsViewModel> viewModel_;
  std::optional<QString> brand_;
  QStringList brandList_;
  bool brandsLoading_ = true;
  std::optional<ProductVarietyKind> kind_;
  QString varietyValueText_;
  std::optional<QString> unit_;
  std::optional<QString> storedVariety_;
  QList<Pending> pending_;
  int nextKey_ = 1;
  bool busy_ = false;
  std::optional<QString> error_;
  // The fields as opened, to tell the user's changes from them.
  QJsonObject baseline_;

  AppText* title_ = nullptr;
  AppText* pictureNote_ = nullptr;
  QWidget* stripHost_ = nullptr;
  QHBoxLayout* strip_ = nullptr;
  QWidget* addTile_ = nullptr;
  AppText* toggleNote_ = nullptr;
  AppHint* autoHint_ = nullptr;
  AppTextField* name_ = nullptr;
  AppPickerField* brandField_ = nullptr;
  AppText* brandError_ = nullptr;
  QWidget* varietyHost_ = nullptr;
  QVBoxLayout* variety_ = nullptr;
  AppTextField* varietyValue_ = nullptr;
  QList<QWidget*> varietyInputs_;
  AppTextField* description_ = nullptr;
  AppTextField* price_ = nullptr;
  AppTextField* quantity_ = nullptr;
  AppButton* deleteButton_ = nullptr;
  QWidget* actionsHost_ = nullptr;
  QVBoxLayout* actions_ = nullptr;
  AppButton* saveButton_ = nullptr;
  AppButton* submitButton_ = nullptr;
  AppButton* approvedButton_ = nullptr;
};

// The colour of a report's status: neutral for a draft, amber, green and red.
AdaptiveColor missingProductStatusColor(MissingProductStatus status);

}  // namespace brivel
