// The pieces of the products page and the store-item edit sheet: the thumbnail with its photo
// badge, the sellability panel and its correction reasons, the product card (rebound in place
// as the grid recycles it), the correction card and the smart import banner.
#pragma once

#include <QString>
#include <QUrl>
#include <QWidget>

#include <QHash>

#include <functional>
#include <memory>
#include <optional>

#include "app/core/widgets/app_icon.h"
#include "app/features/products/data/models/product.h"
#include "app/features/products/data/product_image_suggestion_repository.h"

class QHBoxLayout;
class QLayout;
class QVBoxLayout;

namespace brivel {

class AnimatedNumberText;
class AppButton;
class CardBoxes;
class AppCard;
class AppIconBox;
class AppSpinner;
class AppText;
class ReserveNetworkImage;
class StatusBadge;

// A product's picture at the file host; none without one.
std::optional<QString> productPictureUrl(const std::optional<QString>& pictureUrl, const QUrl& fileHost);

// A rounded square of the picture at the file host, a store placeholder without one.
ReserveNetworkImage* productThumbnail(const std::optional<QString>& pictureUrl, int size, const QUrl& fileHost);

// The photo badge of a card's thumbnail: its tooltip, or none when no badge applies.
std::optional<QString> productPhotoBadgeTooltip(const std::optional<QString>& pictureUrl, const std::optional<ProductImageSuggestion>& suggestion);

// "موارد نیازمند اصلاح" and one line per reason.
QWidget* correctionReasons(const QList<ProductAvailabilityReason>& reasons);

// The sellability panel, refilled in place: the badge, the reasons and, with a fix action, the
// photo and price buttons the reasons call for. Parts are made the first time they are needed.
class AvailabilityPanel : public QWidget {
  Q_OBJECT
 public:
  explicit AvailabilityPanel(std::function<void()> onFix, QWidget* parent = nullptr);

  // `fixable`: the fix buttons may show (a card that is not busy).
  void setAvailability(const std::optional<ProductAvailability>& availability, bool fixable = true);

 private:
  void makeButton(AppButton*& made, const QString& label, AppIcon icon, const QString& name, int at);

  std::function<void()> onFix_;
  QVBoxLayout* column_;
  StatusBadge* badge_;
  QWidget* reasons_ = nullptr;
  QWidget* buttons_ = nullptr;
  AppButton* photo_ = nullptr;
  AppButton* items_ = nullptr;
};

// The sellability panel; `onFix` adds the photo and price buttons the reasons call for.
QWidget* availabilityPanel(const std::optional<ProductAvailability>& availability, std::function<void()> onFix);

struct ProductCardData {
  Product product;
  bool busy = false;
  std::optional<ProductImageSuggestion> suggestion;
};

// Card heights by what a card's height follows (its texts, its reasons, which of its parts show)
// and its width, shared by a page's cards: cards that look alike are measured once, and a card
// scrolled back into view, searched or filtered again is not measured again.
class ProductCardHeights {
 public:
  std::optional<int> find(size_t shape, int width) const;
  void keep(size_t shape, int width, int height);
  void clear() { heights_.clear(); }
  qsizetype size() const { return heights_.size(); }

 private:
  QHash<std::pair<size_t, int>, int> heights_;
};

class ProductCardBody;

// A product's card. Its texts, chips, status and sellability badges, reasons box, divider and
// figures are painted by one body widget from boxes laid out anew at every bind; what takes focus or
// input (the card, the fix buttons), moves (the spinner, a counting price) or is loaded (the
// picture) stays a widget.
class ProductCard : public QWidget {
  Q_OBJECT
 public:
  // With `heights`, the card's height at a width is measured once for every card of that shape.
  ProductCard(QUrl fileHost, std::function<void(const Product&)> onTap, std::shared_ptr<ProductCardHeights> heights = {},
              QWidget* parent = nullptr);

  // Fills the card's parts in place (made once, with the card).
  void bind(ProductCardData data);
  const ProductCardData& data() const { return data_; }
  // Taps while busy do nothing.
  void tap();

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  // What the body's parts are laid out by (rows and columns of its painted items and widgets).
  const CardBoxes& boxes() const;

 protected:
  void changeEvent(QEvent* event) override;

 private:
  // Lays the body out anew for data_ with the painted parts it shows.
  void buildBody();

  std::shared_ptr<ProductCardHeights> heights_;
  // What the card's height follows, hashed: set by bind.
  size_t shape_ = 0;
  QUrl fileHost_;
  std::function<void(const Product&)> onTap_;
  ProductCardData data_;
  bool bound_ = false;
  AppCard* card_ = nullptr;
  ProductCardBody* body_ = nullptr;
  QWidget* thumb_ = nullptr;
  ReserveNetworkImage* picture_ = nullptr;
  QWidget* badge_ = nullptr;
  QWidget* buttons_ = nullptr;
  AppButton* photo_ = nullptr;
  AppButton* items_ = nullptr;
  AnimatedNumberText* price_ = nullptr;
  QWidget* basePrice_ = nullptr;
  AppSpinner* spinner_ = nullptr;
  AppIconBox* edit_ = nullptr;
};

// A card of the correction tile; without `onTap` the card and its button are disabled.
QWidget* productCorrectionCard(const Product& product, bool busy, std::function<void()> onTap, const QUrl& fileHost);

QWidget* smartImportBanner(std::function<void()> onTap);

}  // namespace brivel
