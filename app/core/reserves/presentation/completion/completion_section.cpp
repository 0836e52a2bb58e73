/*
 * Lays out and paints two widgets: a card with a header and an open column for content, and a row
 * showing one package with its price. The row is built once, in its constructor, from the args it
 * takes over, so selection, badge and note stay as given for its lifetime and another state needs
 * another tile. Later events only read those args: a resize fits the picture and price to the
 * width, painting chooses the frame, and mouse and keyboard both end in the same onTap callback.
 */
#include "app/core/reserves/presentation/completion/completion_section.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QVBoxLayout>

#include "app/core/design/app_radius.h"
#include "app/core/design/app_text_styles.h"
#include "app/core/reserves/presentation/completion/venue_service_thumb.h"
#include "app/core/theme/app_colors.h"
#include "app/core/utils/digits.h"
#include "app/core/widgets/app_card.h"
#include "app/core/widgets/app_icon_box.h"
#include "app/core/widgets/app_icon_button.h"
#include "app/core/widgets/widget_support.h"

namespace brivel {
namespace {

constexpr int kSectionIconBox = 36;
// The largest part of the tile's width the price may take: at 360 px it is int(122.4) = 122 px,
// and a longer amount cannot squeeze the names further.
constexpr qreal kPriceShare = 0.34;

}  // namespace

CompletionSection::CompletionSection(QString title, QString subtitle, AppIcon icon, QWidget* trailing, QWidget* parent)
    : QWidget(parent) {
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(AppSpacing::lg);
  auto* header = new QHBoxLayout;
  header->setSpacing(AppSpacing::md);
  header->addWidget(new AppIconBox(icon, kSectionIconBox, AppColors::brand, {}, content), 0, Qt::AlignTop);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(AppSpacing::xxs);
  title_ = new AppText(std::move(title), AppTextStyles::size14.c(AppColors::textPrimary), 2, content);
  subtitle_ = new AppText(std::move(subtitle), AppTextStyles::size12.c(AppColors::textSecondary), 0, content);
  texts->addWidget(title_);
  texts->addWidget(subtitle_);
  // The stretch gives the texts all spare width, while the icon and the trailing widget keep their
  // own size and stay at the top when the texts wrap.
  header->addLayout(texts, 1);
  // The header has no parent widget yet, so trailing changes parent only when the column takes the
  // header on the next line. From then on it belongs to the content and is deleted with it.
  if (trailing) header->addWidget(trailing, 0, Qt::AlignTop);
  column->addLayout(header);
  body_ = new QVBoxLayout;
  body_->setSpacing(AppSpacing::md);
  column->addLayout(body_);

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  AppCardArgs card;
  card.shadow = false;
  outer->addWidget(new AppCard(content, card, this));
}

// Replaces both texts at once; to change only the title, pass the current subtitle again.
void CompletionSection::setTitle(const QString& title, const QString& subtitle) {
  title_->setText(title);
  subtitle_->setText(subtitle);
}

// The parameter is moved from in the initializer list, so everything in the body must read args_
// and not args.
CompletionPackageTile::CompletionPackageTile(CompletionPackageTileArgs args, QWidget* parent)
    : QWidget(parent), args_(std::move(args)) {
  setObjectName(QStringLiteral("completionPackageTile"));
  setAttribute(Qt::WA_Hover);
  // Without onTap the tile keeps QWidget's default of no focus and stays out of the tab order.
  // With it, Tab and click can both focus the tile, which is what lets keyPressEvent answer.
  if (args_.onTap) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
  }
  const ReserveCompletionPackage& package = args_.package;
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(AppSpacing::md, AppSpacing::md, AppSpacing::md, AppSpacing::md);
  row->setSpacing(AppSpacing::md);
  // The package's own picture wins over its service's. The wide size is only a start: the first
  // resizeEvent sets the one that fits.
  thumb_ = new VenueServiceThumb(package.pictureUrl ? package.pictureUrl : package.servicePictureUrl, AppIcon::box,
                                 AppColors::brand, kWideThumb, this);
  row->addWidget(thumb_, 0, Qt::AlignTop);

  auto* texts = new QVBoxLayout;
  texts->setSpacing(AppSpacing::xxs);
  auto* name = new AppText(package.name, AppTextStyles::size13.c(AppColors::textPrimary), 2, this);
  name->setObjectName(QStringLiteral("packageTileName"));
  texts->addWidget(name);
  if (!package.serviceName.isEmpty())
    texts->addWidget(new AppText(package.serviceName, AppTextStyles::size12.c(AppColors::textSecondary), 1, this));
  if (args_.added) texts->addWidget(new AppText(QStringLiteral("افزوده\u200cشده"), AppTextStyles::size12.c(AppColors::brand), 1, this));
  if (!args_.note.isEmpty()) {
    auto* note = new AppText(args_.note, AppTextStyles::size11.c(AppColors::textMuted), 2, this);
    note->setObjectName(QStringLiteral("packageTileNote"));
    texts->addWidget(note);
  }
  row->addLayout(texts, 1);

  auto* price = new QWidget(this);
  // resizeEvent finds the price column by this name, so both places must change together.
  price->setObjectName(QStringLiteral("packageTilePrice"));
  auto* priceColumn = new QVBoxLayout(price);
  priceColumn->setContentsMargins(0, 0, 0, 0);
  priceColumn->setSpacing(0);
  auto* amount = new AppText(formatAmount(double(package.price)), AppTextStyles::size14.c(AppColors::brand), 1, price);
  amount->setAlignment(Qt::AlignCenter);
  auto* unit = new AppText(QStringLiteral("تومان"), AppTextStyles::size11.c(AppColors::textSecondary), 1, price);
  unit->setAlignment(Qt::AlignCenter);
  priceColumn->addWidget(amount);
  priceColumn->addWidget(unit);
  row->addWidget(price, 0, Qt::AlignVCenter);

  // Either one brings the button: onRemove makes it work, while removable alone keeps it visible
  // but disabled.
  if (args_.onRemove || args_.removable) {
    AppIconButtonStyle compact;
    compact.size = 28;
    compact.iconSize = 16;
    remove_ = new AppIconButton(AppIcon::close, QStringLiteral("برداشتن پکیج از پیش\u200cنویس"), compact, this);
    remove_->setObjectName(QStringLiteral("packageTileRemove"));
    remove_->setEnabled(bool(args_.onRemove));
    connect(remove_, &AppIconButton::pressed, this, [this] {
      if (args_.onRemove) args_.onRemove();
    });
    row->addWidget(remove_, 0, Qt::AlignVCenter);
  }
  if (args_.trailing) {
    args_.trailing->setParent(this);
    row->addWidget(args_.trailing, 0, Qt::AlignVCenter);
  }
}

// Qt sends a resize before a widget is first shown, so these limits are in place from the start.
// At 400 px the picture is 64 px and the price at most 136 px; at 300 px they are 40 px and 102
// px.
void CompletionPackageTile::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  thumb_->setThumbSize(event->size().width() >= kWideFrom ? kWideThumb : kNarrowThumb);
  if (QWidget* price = findChild<QWidget*>(QStringLiteral("packageTilePrice")))
    price->setMaximumWidth(int(event->size().width() * kPriceShare));
}

void CompletionPackageTile::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // A pen is centred on its path, so the half pixel inset lets the 1 px border fill the outermost
  // pixels instead of being cut at the widget's edge.
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  const QColor accent = AppColors::brand;
  if (args_.selected) {
    p.setPen(QPen(accent, 1.5));
    p.setBrush(atOpacity(accent, 0.08));
  } else {
    p.setPen(QPen(QColor(AppColors::border), 1));
    p.setBrush(QColor(AppColors::surfaceRaised));
  }
  p.drawRoundedRect(box, AppRadius::md, AppRadius::md);
}

// Acts on release inside the tile, so a user who pressed by mistake can still drag out and let go
// without a tap.
void CompletionPackageTile::mouseReleaseEvent(QMouseEvent* event) {
  QWidget::mouseReleaseEvent(event);
  if (args_.onTap && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) args_.onTap();
}

// Returning without the base call leaves the event accepted, so the key does not also reach a
// parent, such as a dialog with a default button. Other keys go to the base class, which passes
// them on.
void CompletionPackageTile::keyPressEvent(QKeyEvent* event) {
  if (args_.onTap && (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
    args_.onTap();
    return;
  }
  QWidget::keyPressEvent(event);
}

}  // namespace brivel
