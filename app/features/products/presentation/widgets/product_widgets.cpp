#include "app/features/products/presentation/widgets/product_widgets.h"

#include <QCache>
#include <QCoreApplication>

#include <QEvent>
#include <QPaintEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <QVarLengthArray>

#include <cmath>

#include "app/core/design/app_radius.h"
#include "app/core/design/app_text_styles.h"
#include "app/core/motion/animated_number_text.h"
#include "app/core/motion/border_beam.h"
#include "app/core/motion/pressable.h"
#include "app/core/motion/text_measure.h"
#include "app/core/network/dio_client.h"
#include "app/core/reserves/presentation/display/reserve_network_image.h"
#include "app/core/theme/app_colors.h"
#include "app/core/utils/digits.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_card.h"
#include "app/core/widgets/flow_boxes.h"
#include "app/core/widgets/app_icon.h"
#include "app/core/widgets/app_icon_box.h"
#include "app/core/widgets/painted_item.h"
#include "app/core/widgets/painted_layer.h"
#include "app/core/widgets/status_badge.h"
#include "app/core/widgets/tinted_frame.h"
#include "app/core/widgets/widget_support.h"
#include "app/features/products/presentation/widgets/card_boxes.h"

namespace brivel {

namespace {

// An amount crossed out: the list price beside a discounted one.
class StruckText : public QWidget {
 public:
  explicit StruckText(const QString& text) : text_(text) {
    QFont f = font();
    f.setPixelSize(11);
    f.setStrikeOut(true);
    setFont(f);
  }
  QSize sizeHint() const override { return {fontMetrics().horizontalAdvance(text_) + 2, fontMetrics().height()}; }
  QString text() const { return text_; }
  void setText(const QString& text) {
    if (text == text_) return;
    text_ = text;
    updateGeometry();
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setPen(QColor(AppColors::textMuted));
    p.drawText(rect(), Qt::AlignVCenter | Qt::AlignLeading, text_);
  }

 private:
  QString text_;
};

// A small round badge on the thumbnail's corner.
class PhotoBadge : public QWidget {
 public:
  PhotoBadge(AppIcon icon, AdaptiveColor color, const QString& tip) : icon_(icon), color_(color) {
    setObjectName(QStringLiteral("productPhotoBadge"));
    setFixedSize(22, 22);
    setToolTip(tip);
  }
  void set(AppIcon icon, AdaptiveColor color, const QString& tip) {
    if (icon == icon_ && color == color_ && tip == toolTip()) return;
    icon_ = icon;
    color_ = color;
    setToolTip(tip);
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(AppColors::surface), 2));
    p.setBrush(QColor(color_));
    p.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
    paintAppIcon(p, icon_, QRectF(5, 5, 12, 12), Qt::white);
  }

 private:
  AppIcon icon_;
  AdaptiveColor color_;
};

QString tomanText(double amount) { return toPersianDigits(formatAmount(amount)) + QStringLiteral(" تومان"); }

}  // namespace

std::optional<QString> productPictureUrl(const std::optional<QString>& pictureUrl, const QUrl& fileHost) {
  return pictureUrl && !pictureUrl->isEmpty() ? DioClient::fileUrl(*pictureUrl, fileHost) : std::nullopt;
}

ReserveNetworkImage* productThumbnail(const std::optional<QString>& pictureUrl, int size, const QUrl& fileHost) {
  const std::optional<QString> url = productPictureUrl(pictureUrl, fileHost);
  auto* image = new ReserveNetworkImage(url, size, ReserveImageFallback{.icon = AppIcon::store, .iconShare = 0.45});
  image->setObjectName(QStringLiteral("productThumbnail"));
  return image;
}

std::optional<QString> productPhotoBadgeTooltip(const std::optional<QString>& pictureUrl, const std::optional<ProductImageSuggestion>& suggestion) {
  if (suggestion && suggestion->status == ImageSuggestionStatus::pending) return QStringLiteral("عکس شما در انتظار بررسی است");
  if (suggestion && suggestion->status == ImageSuggestionStatus::rejected) return QStringLiteral("عکس شما رد شد؛ برای دیدن دلیل محصول را باز کنید");
  if (!pictureUrl || pictureUrl->isEmpty()) return QStringLiteral("این محصول عکس ندارد؛ عکس بفرستید");
  return std::nullopt;
}

namespace {

struct AvailabilityLook {
  QString label;
  AdaptiveColor color;
};

// The sellability badge's text and colour, wherever it is shown or read out.
AvailabilityLook availabilityLook(const std::optional<ProductAvailability>& availability) {
  if (!availability) return {QStringLiteral("اطلاعات وضعیت دریافت نشده"), AppColors::textSecondary};
  if (availability->isAvailable) return {QStringLiteral("موجود"), AppColors::success};
  return {QStringLiteral("ناموجود"), AppColors::warning};
}

// "موارد نیازمند اصلاح" over one line per reason; lines are kept and refilled.
class CorrectionReasons : public TintedFrame {
 public:
  CorrectionReasons()
      : TintedFrame(TintedFrameStyle{.fill = AppColors::warning, .fillOpacity = 0.1, .border = AppColors::warning, .borderOpacity = 0.35, .radius = 10}) {
    setObjectName(QStringLiteral("productCorrectionReasons"));
    column_ = flatColumn(this, 4);
    column_->setContentsMargins(10, 8, 10, 8);
    auto* head = new QWidget;
    auto* headRow = flatRow(head, 6);
    headRow->addWidget(new AppIconView(AppIcon::info, 16, AppColors::warning));
    headRow->addWidget(new AppText(QStringLiteral("موارد نیازمند اصلاح"), AppTextStyles::size12.c(AppColors::warning), 1), 1);
    column_->addWidget(head);
  }
  // Lines made up to `count`, hidden until a reason fills them.
  void reserveLines(qsizetype count) {
    for (qsizetype i = lines_.size(); i < count; ++i) {
      auto* line = new AppText(QString(), AppTextStyles::size12.c(AppColors::textPrimary), 0);
      line->setObjectName(QStringLiteral("productCorrectionReason"));
      line->hide();
      column_->addWidget(line);
      lines_ << line;
    }
  }
  void setReasons(const QList<ProductAvailabilityReason>& reasons) {
    reserveLines(reasons.size());
    for (qsizetype i = 0; i < lines_.size(); ++i) {
      if (i < reasons.size()) lines_[i]->setText(QStringLiteral("• ") + reasons[i].message);
      lines_[i]->setVisible(i < reasons.size());
    }
  }

 private:
  QVBoxLayout* column_;
  QList<AppText*> lines_;
};

}  // namespace

QWidget* correctionReasons(const QList<ProductAvailabilityReason>& reasons) {
  auto* box = new CorrectionReasons;
  box->setReasons(reasons);
  return box;
}

AvailabilityPanel::AvailabilityPanel(std::function<void()> onFix, QWidget* parent) : QWidget(parent), onFix_(std::move(onFix)) {
  setObjectName(QStringLiteral("productAvailabilityPanel"));
  column_ = flatColumn(this, AppSpacing::sm);
  badge_ = new StatusBadge(QString(), AppColors::textSecondary);
  badge_->setObjectName(QStringLiteral("productAvailabilityBadge"));
  column_->addWidget(badge_, 0, Qt::AlignLeading);
}

void AvailabilityPanel::setAvailability(const std::optional<ProductAvailability>& availability, bool fixable) {
  const AvailabilityLook look = availabilityLook(availability);
  badge_->setLabel(look.label);
  badge_->setColor(look.color);
  const bool unavailable = availability && !availability->isAvailable;
  const bool showReasons = unavailable && !availability->reasons.isEmpty();
  if (showReasons && !reasons_) {
    reasons_ = new CorrectionReasons;
    column_->insertWidget(1, reasons_);
  }
  if (reasons_) {
    if (showReasons) static_cast<CorrectionReasons*>(reasons_)->setReasons(availability->reasons);
    reasons_->setVisible(showReasons);
  }
  const bool photo = onFix_ && fixable && unavailable && availability->hasReason(QStringLiteral("missing_image"));
  const bool item = onFix_ && fixable && unavailable && availability->needsItemFix();
  // Each button is made the first time its reason shows; the photo one stays first.
  if (photo) makeButton(photo_, QStringLiteral("ارسال عکس"), AppIcon::imagePlus, QStringLiteral("productFixPhoto"), 0);
  if (item) makeButton(items_, QStringLiteral("ویرایش قیمت و موجودی"), AppIcon::edit, QStringLiteral("productFixItems"), photo_ ? 1 : 0);
  if (buttons_) {
    if (photo_) photo_->setVisible(photo);
    if (items_) items_->setVisible(item);
    buttons_->setVisible(photo || item);
  }
}

void AvailabilityPanel::makeButton(AppButton*& made, const QString& label, AppIcon icon, const QString& name, int at) {
  if (made) return;
  if (!buttons_) {
    buttons_ = new QWidget;
    auto* row = flatRow(buttons_, AppSpacing::sm);
    row->addStretch(1);
    column_->addWidget(buttons_);
  }
  made = new AppButton(label, AppButtonVariant::tertiary, AppButtonSize::small);
  made->setObjectName(name);
  made->setIcon(icon);
  QObject::connect(made, &AppButton::pressed, this, [this] {
    if (onFix_) onFix_();
  });
  static_cast<QHBoxLayout*>(buttons_->layout())->insertWidget(at, made);
}

QWidget* availabilityPanel(const std::optional<ProductAvailability>& availability, std::function<void()> onFix) {
  auto* panel = new AvailabilityPanel(std::move(onFix));
  panel->setAvailability(availability);
  return panel;
}

namespace {

// Past this many, the kept heights start over (a few megabytes).
constexpr qsizetype kKeptCardHeights = 100'000;

// Everything a card's layout follows: the texts that wrap or size its chips, the reasons and the
// fix buttons they call for, which parts show, and how wide its figures are. The picture, the
// badge and the price are a fixed size or one line in a box that does not follow its text.
size_t cardShape(const ProductCardData& data) {
  const Product& p = data.product;
  size_t seed = qHashMulti(0, p.name, p.categoryName.value_or(QString()), p.brandName.value_or(QString()), p.statusName.value_or(QString()),
                           p.active, data.busy, p.discountPercent > 0, p.availability.has_value());
  // The figures' boxes are as wide as their texts.
  seed = qHashMulti(seed, QString::number(p.sellCount).size(), p.rateAvg == 0);
  if (p.availability) {
    seed = qHashMulti(seed, p.availability->isAvailable, p.availability->reasons.size());
    for (const ProductAvailabilityReason& reason : p.availability->reasons) seed = qHashMulti(seed, reason.code, reason.message);
  }
  return seed;
}

}  // namespace

std::optional<int> ProductCardHeights::find(size_t shape, int width) const {
  const auto found = heights_.constFind({shape, width});
  return found == heights_.constEnd() ? std::nullopt : std::optional(*found);
}

void ProductCardHeights::keep(size_t shape, int width, int height) {
  if (heights_.size() >= kKeptCardHeights) heights_.clear();
  heights_.insert({shape, width}, height);
}

namespace {

// A text in a small box tinted by the text itself.
class PaintedChipItem : public PaintedItem {
 public:
  PaintedChipItem(const QWidget* host, const QString& text) : PaintedItem(host, QSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred)), text_(text) {
    font_ = host->font();
    font_.setPixelSize(11);
  }
  void paint(QPainter& p) const override {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setFont(font_);
    const QColor tint = AppColors::tintFor(text_);
    const QColor fill = atOpacity(tint, 0.12);
    const QRectF box(geometry());
    // Chips of one size and tint repeat down the list: the ground is drawn once and copied.
    paintKeptLayer(p, box, QStringLiteral("productChip/%1x%2/%3").arg(box.width()).arg(box.height()).arg(fill.name(QColor::HexArgb)), [&](QPainter& q) {
      q.setRenderHint(QPainter::Antialiasing);
      q.setPen(Qt::NoPen);
      q.setBrush(fill);
      q.drawRoundedRect(box, 6, 6);
    });
    p.setPen(tint);
    drawTextLine(p, QRectF(geometry()), Qt::AlignCenter, text_);
    p.restore();
  }

 protected:
  QSize hint() const override {
    // A store repeats its categories and brands: each is measured once.
    static QHash<QString, int> widths;
    static QFont measuredIn;
    if (font_ != measuredIn) {
      widths.clear();
      measuredIn = font_;
    }
    if (const auto known = widths.constFind(text_); known != widths.constEnd()) return {*known + 16, 22};
    if (widths.size() >= 4096) widths.clear();
    const int width = QFontMetrics(font_).horizontalAdvance(text_);
    widths.insert(text_, width);
    return {width + 16, 22};
  }

 private:
  QString text_;
  QFont font_;
};

// A hairline across the width in the theme's border colour, as a widget of height 1.
class DividerItem : public PaintedItem {
 public:
  explicit DividerItem(const QWidget* host) : PaintedItem(host, QSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred)) {}
  QSize sizeHint() const override { return {0, 1}; }
  QSize minimumSize() const override { return {0, 1}; }
  QSize maximumSize() const override { return {QWIDGETSIZE_MAX, 1}; }
  Qt::Orientations expandingDirections() const override { return {}; }
  void paint(QPainter& p) const override { p.fillRect(geometry(), QColor(AppColors::border)); }
};

PaintedTextItem* centredText(const QWidget* host, const QString& text, AppTextStyle style) {
  auto* item = new PaintedTextItem(host, text, style, 1);
  item->setTextAlignment(Qt::AlignCenter);
  return item;
}

struct NameKey {
  QString text;
  QFont font;
  int direction;
  bool operator==(const NameKey& other) const { return direction == other.direction && text == other.text && font == other.font; }
};

size_t qHash(const NameKey& key, size_t seed = 0) { return qHashMulti(seed, key.text, key.font, key.direction); }

// A product's name on at most two lines, shaped once for its measures and its paint: every card a
// scroll binds brings a new name, and shaping it is most of what the name costs. It measures by
// the rules of the text items (the advance on one line, the wrapped lines' box) and paints as they
// do; a name whose advance the kept layout could not give exactly (a line break, trailing spaces,
// a direction of its own) is left to the text item.
class NameItem : public PaintedTextItem {
 public:
  NameItem(const QWidget* host, const QString& text, AppTextStyle style) : PaintedTextItem(host, text, style, 2) {}

  void paint(QPainter& painter) const override {
    if (!keptLayout()) {
      PaintedTextItem::paint(painter);
      return;
    }
    // As the text item paints: clipped to its box, in the host's direction.
    const QRect box = geometry();
    painter.save();
    painter.setClipRect(box, Qt::IntersectClip);
    painter.setLayoutDirection(host()->layoutDirection());
    painter.setPen(style().color.value_or(AppColors::textPrimary).resolved());
    painter.setFont(font());
    layout_->paint(painter, box, 2);
    painter.restore();
  }

 protected:
  QSize hint() const override {
    if (!keptLayout()) return PaintedTextItem::hint();
    if (!hint_.isValid()) hint_ = QSize(int(std::ceil(advance() + slack())), QFontMetrics(font()).height());
    return hint_;
  }
  int heightAt(int width) const override {
    if (!keptLayout()) return PaintedTextItem::heightAt(width);
    if (width == hfwWidth_) return hfwHeight_;
    hfwWidth_ = width;
    const QFontMetrics metrics(font());
    if (advance() + slack() <= width) {
      hfwHeight_ = metrics.height();
    } else {
      // Wrapped: the box the item's rule measures.
      hfwHeight_ = std::min(metrics.boundingRect(QRect(0, 0, std::max(1, width), 100000), flags(), shown()).height(), 2 * metrics.lineSpacing());
    }
    return hfwHeight_;
  }

 private:
  // One line may be a little wider than its advance (the last glyph's overhang).
  qreal slack() const {
    if (!slack_) slack_ = 1 - std::min<qreal>(0, QFontMetricsF(font()).minRightBearing());
    return *slack_;
  }
  qreal advance() const {
    if (!advance_) advance_ = layout_->advance();
    return *advance_;
  }
  // The layout painting and measuring share, when it gives both what font metrics and the text
  // item's own paint would: the painted font is the measured one, the text's own direction is
  // the host's (the same runs shaped the same way) and nothing past its last glyph goes uncounted.
  WrappedTextLayout* keptLayout() const {
    if (!decided_) {
      decided_ = true;
      const QString& text = shown();
      const bool plain = !text.isEmpty() && !text.contains(QLatin1Char('\n')) && !text.contains(QChar::LineSeparator) && !text.back().isSpace();
      const bool sameDirection = text.isRightToLeft() == (host()->layoutDirection() == Qt::RightToLeft);
      if (plain && sameDirection && font().resolve(host()->font()) == font()) layout_ = keptNameLayout(text, font(), host()->layoutDirection());
    }
    return layout_.get();
  }
  // Names shown again (a search, a filter, a scroll back) are not shaped again.
  static std::shared_ptr<WrappedTextLayout> keptNameLayout(const QString& text, const QFont& font, Qt::LayoutDirection direction) {
    struct Kept {
      std::shared_ptr<WrappedTextLayout> layout;
    };
    thread_local QCache<NameKey, Kept> kept(256);
    const NameKey key{text, font, int(direction)};
    if (const Kept* known = kept.object(key)) return known->layout;
    auto made = std::make_shared<WrappedTextLayout>(text, font, direction, Qt::AlignLeading | Qt::AlignTop);
    kept.insert(key, new Kept{made});
    return made;
  }

  mutable bool decided_ = false;
  mutable std::shared_ptr<WrappedTextLayout> layout_;
  mutable std::optional<qreal> advance_;
  mutable std::optional<qreal> slack_;
  mutable QSize hint_;
  mutable int hfwWidth_ = -1;
  mutable int hfwHeight_ = 0;
};

// A text every card (or many) shows over the same ground: copied from the pixels it made there.
PaintedTextItem* recurring(PaintedTextItem* item) {
  item->setRecurring(true);
  return item;
}

// Items in rows that wrap at the width, as AppFlow places its children (a chip wider than a row
// is narrowed to it). Sized as a layout of its own would be (no limit, no expanding), without
// being a QObject a bind has to make.
class ChipFlow : public QLayoutItem {
 public:
  ChipFlow(const QWidget* host, int gap) : host_(host), gap_(gap) {}
  ~ChipFlow() override { qDeleteAll(items_); }

  void addItem(QLayoutItem* item) { items_.append(item); }
  const QList<QLayoutItem*>& items() const { return items_; }

  Qt::Orientations expandingDirections() const override { return {}; }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override { return place(width, QRect()); }
  QSize sizeHint() const override {
    int wide = 0;
    for (const QLayoutItem* item : items_)
      if (!item->isEmpty()) wide += item->sizeHint().width() + (wide > 0 ? gap_ : 0);
    return {wide, place(std::max(1, rect_.width() > 0 ? rect_.width() : wide), QRect())};
  }
  QSize minimumSize() const override { return {0, place(std::max(1, rect_.width()), QRect())}; }
  QSize maximumSize() const override { return {QLAYOUTSIZE_MAX, QLAYOUTSIZE_MAX}; }
  bool isEmpty() const override {
    return std::all_of(items_.begin(), items_.end(), [](const QLayoutItem* item) { return item->isEmpty(); });
  }
  QRect geometry() const override { return rect_; }
  void setGeometry(const QRect& rect) override {
    rect_ = rect;
    place(rect.width(), rect);
  }

 private:
  // The height at `width`; places the items in `into` when it is valid.
  int place(int width, const QRect& into) const {
    QVarLengthArray<QLayoutItem*, 4> shown;
    QVarLengthArray<QSize, 4> sizes;
    for (QLayoutItem* item : items_) {
      if (item->isEmpty()) continue;
      shown.append(item);
      sizes.append(item->widget() ? item->widget()->sizeHint() : item->sizeHint());
    }
    const bool apply = into.isValid();
    QVarLengthArray<QRect, 4> placed(apply ? sizes.size() : 0);
    const bool rtl = host_->layoutDirection() == Qt::RightToLeft;
    const int height = flowBoxes(sizes.data(), int(sizes.size()), width, gap_, rtl, apply ? placed.data() : nullptr);
    for (qsizetype i = 0; i < placed.size(); ++i) shown[i]->setGeometry(placed[i].translated(into.topLeft()));
    return height;
  }

  const QWidget* host_;
  int gap_;
  QRect rect_;
  QList<QLayoutItem*> items_;
};

const TintedFrameStyle kReasonsFrame{.fill = AppColors::warning, .fillOpacity = 0.1, .border = AppColors::warning, .borderOpacity = 0.35, .radius = 10};

TintedFrameStyle metricFrame(AdaptiveColor color) {
  return TintedFrameStyle{.fill = color, .fillOpacity = 0.12, .border = color, .borderOpacity = 0, .radius = 8, .borderWidth = 0};
}

}  // namespace

// Paints the card's static parts: framed boxes (under) and painted items, placed by its boxes.
class ProductCardBody : public QWidget {
 public:
  ProductCardBody() { setObjectName(QStringLiteral("productCardBody")); }

  CardBoxes boxes;
  // The painted items and the chip flow of the last bind (the flow owns its chips).
  std::vector<std::unique_ptr<QLayoutItem>> made;
  QList<std::pair<int, TintedFrameStyle>> grounds;
  QList<const PaintedItem*> painted;
  // The card's widgets as the boxes hold them: the thumbnail, the fix buttons, the price, the list
  // price, the spinner and the edit mark.
  // Their items keep the widgets' sizes until a widget's geometry changes, as a layout's do.
  std::vector<std::unique_ptr<QWidgetItemV2>> widgets;

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override { return boxes.heightForWidth(width); }
  QSize sizeHint() const override { return boxes.sizeHint(); }
  QSize minimumSizeHint() const override { return boxes.minimumSize(); }

  // Places the parts for a new bind: now when the body keeps its size, else when it is resized
  // (or, if nothing resizes it, when the posted request comes).
  void placeAfterBind() {
    pending_ = true;
    if (width() > 0 && boxes.heightForWidth(width()) == height()) {
      place();
    } else if (!requested_) {
      requested_ = true;
      QCoreApplication::postEvent(this, new QEvent(QEvent::LayoutRequest));
    }
  }

 protected:
  bool event(QEvent* event) override {
    if (event->type() == QEvent::LayoutRequest) {
      // Posted after a bind, or by a widget part whose hint changed (a new price): measured anew
      // in the second case, as a layout would be.
      requested_ = false;
      if (!pending_) boxes.invalidate();
      place();
      return true;
    }
    return skipStyleSheetPolish(this, event) || QWidget::event(event);
  }
  void resizeEvent(QResizeEvent*) override { place(); }
  void paintEvent(QPaintEvent* event) override {
    // A scroll exposes a strip of the card: only what meets it is painted, as only the widgets
    // meeting it were.
    const QRect exposed = event->rect();
    QPainter p(this);
    p.setLayoutDirection(layoutDirection());
    for (const auto& [box, style] : std::as_const(grounds))
      if (boxes.geometry(box).intersects(exposed)) paintTintedFrame(p, boxes.geometry(box), style);
    for (const PaintedItem* item : std::as_const(painted))
      if (item->geometry().intersects(exposed)) item->paint(p);
  }

 private:
  void place() {
    pending_ = false;
    boxes.setGeometry(rect(), layoutDirection());
  }

  bool pending_ = false;
  bool requested_ = false;
};

ProductCard::ProductCard(QUrl fileHost, std::function<void(const Product&)> onTap, std::shared_ptr<ProductCardHeights> heights, QWidget* parent)
    : QWidget(parent), heights_(std::move(heights)), fileHost_(std::move(fileHost)), onTap_(std::move(onTap)) {
  setObjectName(QStringLiteral("productCard"));
  body_ = new ProductCardBody;
  thumb_ = new QWidget(body_);
  thumb_->setFixedSize(64, 64);
  picture_ = productThumbnail(std::nullopt, 64, fileHost_);
  picture_->setParent(thumb_);
  badge_ = new PhotoBadge(AppIcon::imagePlus, AppColors::info, QString());
  badge_->setParent(thumb_);
  badge_->hide();

  // The fix buttons, made now (hidden) so that a recycled card only shows them.
  QPointer<ProductCard> self(this);
  buttons_ = new QWidget(body_);
  // At the start side, the photo one first.
  auto* buttonRow = flatRow(buttons_, AppSpacing::sm);
  const auto fixButton = [&](const QString& label, AppIcon icon, const QString& name) {
    auto* button = new AppButton(label, AppButtonVariant::tertiary, AppButtonSize::small);
    button->setObjectName(name);
    button->setIcon(icon);
    QObject::connect(button, &AppButton::pressed, this, [self] {
      if (self) self->tap();
    });
    buttonRow->addWidget(button);
    button->hide();
    return button;
  };
  photo_ = fixButton(QStringLiteral("ارسال عکس"), AppIcon::imagePlus, QStringLiteral("productFixPhoto"));
  items_ = fixButton(QStringLiteral("ویرایش قیمت و موجودی"), AppIcon::edit, QStringLiteral("productFixItems"));
  buttonRow->addStretch(1);
  buttons_->hide();

  price_ = new AnimatedNumberText(QString(), AppTextStyles::size14.c(AppColors::textPrimary), body_);
  price_->setObjectName(QStringLiteral("productPrice"));
  // One line: the card's height then never follows the price.
  price_->setMaxLines(1);
  basePrice_ = new StruckText(QString());
  basePrice_->setParent(body_);
  basePrice_->setObjectName(QStringLiteral("productBasePrice"));
  spinner_ = new AppSpinner(18, 2, AppColors::brand, body_);
  spinner_->setObjectName(QStringLiteral("productBusy"));
  edit_ = new AppIconBox(AppIcon::edit, 34, AppColors::info, {}, body_);
  edit_->setObjectName(QStringLiteral("productEdit"));

  // Painted: the face and press response are the card's own, two widgets fewer a card.
  card_ = new AppCard(body_, AppCardArgs{.tappable = true, .painted = true});
  auto* outer = flatColumn(this, 0);
  outer->addWidget(card_);
  connect(card_, &AppCard::tapped, this, &ProductCard::tap);
}

int ProductCard::heightForWidth(int width) const {
  if (!heights_ || !bound_) return QWidget::heightForWidth(width);
  if (const std::optional<int> known = heights_->find(shape_, width)) return *known;
  const int height = QWidget::heightForWidth(width);
  heights_->keep(shape_, width, height);
  return height;
}

void ProductCard::changeEvent(QEvent* event) {
  // Another font or style measures every card anew, and the painted parts take the new font.
  if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
    if (heights_) heights_->clear();
    if (bound_) buildBody();
  }
  QWidget::changeEvent(event);
}

void ProductCard::tap() {
  if (data_.busy || !onTap_) return;
  onTap_(data_.product);
}

void ProductCard::bind(ProductCardData data) {
  // Another product's number appears at once; a new price of the same product animates.
  const bool sameProduct = bound_ && data.product.id == data_.product.id;
  data_ = std::move(data);
  bound_ = true;
  shape_ = cardShape(data_);
  const Product& p = data_.product;
  setProperty("productId", p.id);
  card_->setBorderColor(p.active ? AppColors::success : AppColors::danger);
  card_->setTappable(!data_.busy);

  picture_->setUrl(productPictureUrl(p.pictureUrl, fileHost_));
  auto* badge = static_cast<PhotoBadge*>(badge_);
  if (const std::optional<QString> tip = productPhotoBadgeTooltip(p.pictureUrl, data_.suggestion)) {
    const bool pending = data_.suggestion && data_.suggestion->status == ImageSuggestionStatus::pending;
    const bool rejected = data_.suggestion && data_.suggestion->status == ImageSuggestionStatus::rejected;
    badge->set(pending ? AppIcon::clock : rejected ? AppIcon::alertCircle : AppIcon::imagePlus,
               pending ? AppColors::warning : rejected ? AppColors::danger : AppColors::info, *tip);
    badge->move(layoutDirection() == Qt::RightToLeft ? 0 : 42, 42);
    badge->show();
  } else {
    badge->hide();
  }

  const bool unavailable = p.availability && !p.availability->isAvailable;
  const bool fixable = !data_.busy && unavailable;
  const bool photo = fixable && p.availability->hasReason(QStringLiteral("missing_image"));
  const bool item = fixable && p.availability->needsItemFix();
  photo_->setVisible(photo);
  items_->setVisible(item);
  buttons_->setVisible(photo || item);

  if (sameProduct) price_->setText(tomanText(p.price));
  else price_->jumpTo(tomanText(p.price));
  if (p.discountPercent > 0) static_cast<StruckText*>(basePrice_)->setText(tomanText(p.basePrice));
  basePrice_->setVisible(p.discountPercent > 0);
  spinner_->setVisible(data_.busy);
  edit_->setVisible(!data_.busy);
  buildBody();
}

void ProductCard::buildBody() {
  const Product& p = data_.product;
  // Parts made anew measure afresh: no box around a changed text keeps the last product's measure.
  CardBoxes& boxes = body_->boxes;
  boxes.clear();
  body_->made.clear();
  body_->grounds.clear();
  body_->painted.clear();
  const auto paint = [&](PaintedItem* item) {
    body_->painted << item;
    body_->made.emplace_back(item);
    return item;
  };
  const auto widget = [&](QWidget* w, Qt::Alignment alignment = {}) {
    body_->widgets.emplace_back(std::make_unique<QWidgetItemV2>(w));
    body_->widgets.back()->setAlignment(alignment);
    return body_->widgets.back().get();
  };
  if (body_->widgets.empty()) {
    // Made once: the widgets stay with the card.
    widget(thumb_, Qt::AlignTop);
    widget(buttons_);
    widget(price_);
    widget(basePrice_);
    widget(spinner_);
    widget(edit_);
  }
  QLayoutItem* const thumbItem = body_->widgets[0].get();
  QLayoutItem* const buttonsItem = body_->widgets[1].get();
  QLayoutItem* const priceItem = body_->widgets[2].get();
  QLayoutItem* const basePriceItem = body_->widgets[3].get();
  QLayoutItem* const spinnerItem = body_->widgets[4].get();
  QLayoutItem* const editItem = body_->widgets[5].get();

  const int body = boxes.addBox(false, AppSpacing::md);
  const int top = boxes.addBox(true, AppSpacing::md);
  boxes.addItem(top, thumbItem);
  const int text = boxes.addBox(false, AppSpacing::xs);
  boxes.addItem(text, paint(new NameItem(body_, p.name, AppTextStyles::size14.c(AppColors::textPrimary))));
  auto* chips = new ChipFlow(body_, AppSpacing::xs);
  body_->made.emplace_back(chips);
  const auto chip = [&](PaintedItem* item) {
    body_->painted << item;
    chips->addItem(item);
  };
  const QString category = p.categoryName.value_or(QString());
  const QString brand = p.brandName.value_or(QString());
  if (!category.trimmed().isEmpty()) chip(new PaintedChipItem(body_, category));
  if (!brand.trimmed().isEmpty()) chip(new PaintedChipItem(body_, brand));
  const QString status = p.statusName ? *p.statusName : p.active ? QStringLiteral("فعال") : QStringLiteral("غیرفعال");
  chip(statusBadgeItem(body_, status, p.active ? AppColors::success : AppColors::danger));
  boxes.addItem(text, chips);
  boxes.addChild(top, text, 1);
  boxes.addChild(body, top);

  // The sellability panel: its badge, the reasons and the fix buttons they call for.
  const int panel = boxes.addBox(false, AppSpacing::sm);
  const AvailabilityLook look = availabilityLook(p.availability);
  boxes.addItem(panel, paint(statusBadgeItem(body_, look.label, look.color, Qt::AlignLeading)));
  if (p.availability && !p.availability->isAvailable && !p.availability->reasons.isEmpty()) {
    const int reasons = boxes.addBox(false, 4, QMargins(10, 8, 10, 8));
    const int head = boxes.addBox(true, 6);
    boxes.addItem(head, paint(new PaintedBoxItem(body_, QSize(16, 16), [](QPainter& painter, const QRect& box) {
                    paintAppIcon(painter, AppIcon::info, QRectF(box), AppColors::warning.resolved(), kAppIconStroke * 16 / 20.0);
                  })));
    boxes.addItem(head, paint(recurring(new PaintedTextItem(body_, QStringLiteral("موارد نیازمند اصلاح"), AppTextStyles::size12.c(AppColors::warning), 1))), 1);
    boxes.addChild(reasons, head);
    for (const ProductAvailabilityReason& reason : p.availability->reasons)
      boxes.addItem(reasons, paint(recurring(new PaintedTextItem(body_, QStringLiteral("• ") + reason.message, AppTextStyles::size12.c(AppColors::textPrimary), 0))));
    body_->grounds.append({reasons, kReasonsFrame});
    boxes.addChild(panel, reasons);
  }
  boxes.addItem(panel, buttonsItem);
  boxes.addChild(body, panel);
  boxes.addItem(body, paint(new DividerItem(body_)));

  const int bottom = boxes.addBox(true, AppSpacing::sm);
  const int priceColumn = boxes.addBox(false, 0);
  boxes.addItem(priceColumn, paint(recurring(new PaintedTextItem(body_, QStringLiteral("قیمت فروش"), AppTextStyles::size11.c(AppColors::textSecondary), 1))));
  boxes.addItem(priceColumn, priceItem);
  boxes.addItem(priceColumn, basePriceItem);
  boxes.addChild(bottom, priceColumn, 1);
  const auto metric = [&](const QString& label, AdaptiveColor color, PaintedItem* value) {
    const int column = boxes.addBox(false, 0, QMargins(10, 4, 10, 4));
    boxes.addItem(column, paint(value));
    boxes.addItem(column, paint(recurring(centredText(body_, label, AppTextStyles::size11.c(AppColors::textSecondary)))));
    body_->grounds.append({column, metricFrame(color)});
    boxes.addChild(bottom, column);
  };
  metric(QStringLiteral("فروش"), AppColors::success,
         centredText(body_, toPersianDigits(QString::number(p.sellCount)), AppTextStyles::size13.c(AppColors::success)));
  const QString rating = p.rateAvg == 0 ? QStringLiteral("—") : QString::number(p.rateAvg, 'f', 1);
  // Ratings take few values; sales figures are drawn.
  metric(QStringLiteral("امتیاز"), AppColors::warning, recurring(centredText(body_, rating, AppTextStyles::size13.c(AppColors::warning))));
  boxes.addItem(bottom, spinnerItem);
  boxes.addItem(bottom, editItem);
  boxes.addChild(body, bottom);

  // What the painted parts say, for a screen reader on the card.
  QStringList described;
  for (const QString& part : {category, brand, status})
    if (!part.trimmed().isEmpty()) described << part;
  described << look.label;
  if (p.availability && !p.availability->isAvailable)
    for (const ProductAvailabilityReason& reason : p.availability->reasons) described << reason.message;
  described << QStringLiteral("قیمت فروش ") + tomanText(p.price);
  if (p.discountPercent > 0) described << tomanText(p.basePrice);
  described << QStringLiteral("فروش ") + toPersianDigits(QString::number(p.sellCount)) << QStringLiteral("امتیاز ") + rating;
  card_->setAccessibleName(p.name);
  card_->setAccessibleDescription(displayDigits(described.join(QStringLiteral("، "))));

  // The boxes around the body keep its last measure until told.
  for (QWidget* w = body_; w && w != this; w = w->parentWidget()) {
    if (w->layout()) w->layout()->invalidate();
    w->updateGeometry();
  }
  body_->placeAfterBind();
  body_->update();
}

const CardBoxes& ProductCard::boxes() const { return body_->boxes; }

QWidget* productCorrectionCard(const Product& product, bool busy, std::function<void()> onTap, const QUrl& fileHost) {
  auto* content = new QWidget;
  auto* column = flatColumn(content, AppSpacing::sm);
  auto* top = new QWidget;
  auto* topRow = flatRow(top, AppSpacing::md);
  topRow->addWidget(productThumbnail(product.pictureUrl, 64, fileHost), 0, Qt::AlignTop);
  auto* text = new QWidget;
  auto* textColumn = flatColumn(text, AppSpacing::xs);
  textColumn->addWidget(new AppText(product.name, AppTextStyles::size13.c(AppColors::textPrimary), 2));
  QStringList meta;
  for (const std::optional<QString>& v : {product.brandName, product.categoryName})
    if (v && !v->isEmpty()) meta << *v;
  if (!meta.isEmpty()) textColumn->addWidget(new AppText(meta.join(QStringLiteral(" · ")), AppTextStyles::size11.c(AppColors::textMuted), 1));
  topRow->addWidget(text, 1);
  column->addWidget(top);
  if (product.availability && !product.availability->reasons.isEmpty()) column->addWidget(correctionReasons(product.availability->reasons));
  auto* button = new AppButton(busy ? QStringLiteral("در حال دریافت…") : QStringLiteral("تکمیل اطلاعات محصول"), AppButtonVariant::secondary,
                               AppButtonSize::small);
  button->setObjectName(QStringLiteral("productCorrectionButton"));
  if (busy) button->setLoading(true);
  else button->setIcon(AppIcon::edit);
  button->setEnabled(bool(onTap));
  if (onTap) QObject::connect(button, &AppButton::pressed, button, [onTap] { onTap(); });
  column->addWidget(button, 0, Qt::AlignTrailing);
  auto* card = new AppCard(content, AppCardArgs{.tappable = bool(onTap), .borderColor = AppColors::warning, .shadow = false});
  card->setObjectName(QStringLiteral("productCorrectionCard"));
  card->setProperty("productId", product.id);
  if (onTap) QObject::connect(card, &AppCard::tapped, card, [onTap] { onTap(); });
  return card;
}

QWidget* smartImportBanner(std::function<void()> onTap) {
  auto* content = new TintedFrame(TintedFrameStyle{.fill = AppColors::surface, .border = AppColors::violet, .borderOpacity = 0.35, .radius = AppRadius::md});
  auto* row = flatRow(content, AppSpacing::md);
  row->setContentsMargins(AppSpacing::md, AppSpacing::md, AppSpacing::md, AppSpacing::md);
  row->addWidget(new AppIconBox(AppIcon::star, 40, AppColors::violet));
  auto* text = new QWidget;
  auto* column = flatColumn(text, 2);
  auto* titleRow = new QWidget;
  auto* titleLayout = flatRow(titleRow, AppSpacing::sm);
  titleLayout->addWidget(new AppText(QStringLiteral("افزودن هوشمند از بریول"), AppTextStyles::size14.c(AppColors::textPrimary), 1));
  titleLayout->addWidget(new StatusBadge(QStringLiteral("جدید"), AppColors::violet));
  titleLayout->addStretch(1);
  column->addWidget(titleRow);
  column->addWidget(new AppText(QStringLiteral("شناسایی کالا و تطبیق با کاتالوگ بریول"), AppTextStyles::size12.c(AppColors::textSecondary), 1));
  row->addWidget(text, 1);
  row->addWidget(new AppIconView(AppIcon::chevronLeft, 18, AppColors::textSecondary));
  content->setObjectName(QStringLiteral("productSmartImportFace"));
  auto* pressable = new Pressable(content, std::move(onTap));
  auto* beam = new BorderBeam(pressable, AppColors::violet, AppRadius::md);
  beam->setObjectName(QStringLiteral("productSmartImport"));
  return beam;
}

}  // namespace brivel
