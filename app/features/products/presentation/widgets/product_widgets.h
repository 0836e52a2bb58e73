// The pieces of the products page and the store-item edit sheet: the thumbnail with its photo
// badge, the sellability panel and its correction reasons, the product card (rebound in place
// as the grid recycles it), the correction card and the smart import banner.
#pragma once

#include <QString>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

#include "app/features/products/data/models/product.h"
#include "app/features/products/data/product_image_suggestion_repository.h"

class QHBoxLayout;
class QVBoxLayout;

namespace brivel {

class AppCard;

// A rounded square of the picture at the file host, a store placeholder without one.
QWidget* productThumbnail(const std::optional<QString>& pictureUrl, int size, const QUrl& fileHost);

// The photo badge of a card's thumbnail: its tooltip, or none when no badge applies.
std::optional<QString> productPhotoBadgeTooltip(const std::optional<QString>& pictureUrl, const std::optional<ProductImageSuggestion>& suggestion);

// "موارد نیازمند اصلاح" and one line per reason.
QWidget* correctionReasons(const QList<ProductAvailabilityReason>& reasons);

// The sellability panel; `onFix` adds the photo and price buttons the reasons call for.
QWidget* availabilityPanel(const std::optional<ProductAvailability>& availability, std::function<void()> onFix);

struct ProductCardData {
  Product product;
  bool busy = false;
  std::optional<ProductImageSuggestion> suggestion;
};

class ProductCard : public QWidget {
  Q_OBJECT
 public:
  ProductCard(QUrl fileHost, std::function<void(const Product&)> onTap, QWidget* parent = nullptr);

  void bind(ProductCardData data);
  const ProductCardData& data() const { return data_; }
  // Taps while busy do nothing.
  void tap();

 private:
  QUrl fileHost_;
  std::function<void(const Product&)> onTap_;
  ProductCardData data_;
  AppCard* card_ = nullptr;
  QVBoxLayout* body_ = nullptr;
};

// A card of the correction tile; without `onTap` the card and its button are disabled.
QWidget* productCorrectionCard(const Product& product, bool busy, std::function<void()> onTap, const QUrl& fileHost);

QWidget* smartImportBanner(std::function<void()> onTap);

}  // namespace brivel
