#include "app/core/widgets/app_info_chip.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QSpacerItem>

#include "app/core/design/app_text_styles.h"
#include "app/core/widgets/painted_item.h"
#include "app/core/widgets/painted_layer.h"
#include "app/core/widgets/tinted_frame.h"
#include "app/core/widgets/widget_support.h"

namespace brivel {

AppInfoChip::AppInfoChip(AppIcon icon, QString label, AdaptiveColor color, QWidget* parent)
    : AppInfoChip(icon, std::move(label), color, false, parent) {}

AppInfoChip* AppInfoChip::painted(AppIcon icon, QString label, AdaptiveColor color, QWidget* parent) {
  return new AppInfoChip(icon, std::move(label), color, true, parent);
}

AppInfoChip::AppInfoChip(AppIcon icon, QString label, AdaptiveColor color, bool paintsLabel, QWidget* parent)
    : TintedFrame(TintedFrameStyle{color, 0.10, color, 0.35, AppRadius::fit(28)}, parent), icon_(icon), color_(color) {
  setObjectName(QStringLiteral("appInfoChip"));
  setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
  if (paintsLabel) {
    paintedLabel_ = new PaintedTextItem(this, label, AppTextStyles::size11.c(color), 1);
    // Painted chips stand on the cards of a list: dates, places and pets recur.
    paintedLabel_->setRecurring(true);
    return;
  }
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(kMargins);
  row->setSpacing(AppSpacing::xs);
  // A row adds no spacing beside an empty item such as a spacer: the icon's place holds the gap
  // to the label too.
  iconPlace_ = new QSpacerItem(kIconPlace, kIconSize, QSizePolicy::Fixed, QSizePolicy::Fixed);
  row->addItem(iconPlace_);
  label_ = new AppText(std::move(label), AppTextStyles::size11.c(color), 1);
  label_->setObjectName(QStringLiteral("infoChipLabel"));
  row->addWidget(label_, 1);
}

AppInfoChip::~AppInfoChip() { delete paintedLabel_; }

QSize AppInfoChip::sizeHint() const {
  if (!paintedLabel_) return TintedFrame::sizeHint();
  const QSize label = paintedLabel_->sizeHint();
  return {kMargins.left() + kIconPlace + label.width() + kMargins.right(), kMargins.top() + std::max(kIconSize, label.height()) + kMargins.bottom()};
}

QSize AppInfoChip::minimumSizeHint() const {
  if (!paintedLabel_) return TintedFrame::minimumSizeHint();
  const QSize label = paintedLabel_->minimumSize();
  return {kMargins.left() + kIconPlace + label.width() + kMargins.right(), kMargins.top() + std::max(kIconSize, label.height()) + kMargins.bottom()};
}

void AppInfoChip::placePainted() {
  // The row inside the margins: the icon's place keeps its width at the leading side, the label
  // takes the rest at its own height, centred.
  const QRect row = rect().marginsRemoved(kMargins);
  const int labelWidth = std::max(0, row.width() - kIconPlace);
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  paintedIconPlace_ = QRect(rtl ? row.x() + row.width() - kIconPlace : row.x(), row.y(), kIconPlace, row.height());
  paintedLabel_->setGeometry(QRect(rtl ? row.x() : row.x() + kIconPlace, row.y(), labelWidth, row.height()));
}

void AppInfoChip::resizeEvent(QResizeEvent* event) {
  TintedFrame::resizeEvent(event);
  if (paintedLabel_) placePainted();
}

QRect AppInfoChip::iconRect() const {
  // At the outer side of its place, centred in the row's height, as a fixed-size widget stood.
  const QRect place = iconPlace_ ? iconPlace_->geometry() : paintedIconPlace_;
  const int x = layoutDirection() == Qt::RightToLeft ? place.x() + place.width() - kIconSize : place.x();
  return {x, place.y() + (place.height() - kIconSize) / 2, kIconSize, kIconSize};
}

bool AppInfoChip::event(QEvent* event) { return skipStyleSheetPolish(this, event) || TintedFrame::event(event); }

void AppInfoChip::paintEvent(QPaintEvent* event) {
  if (!paintedLabel_) {
    TintedFrame::paintEvent(event);
    QPainter painter(this);
    paintAppIcon(painter, icon_, QRectF(iconRect()), color_.resolved(), kAppIconStroke * kIconSize / 20.0);
    return;
  }
  // A painted chip is all drawing, inside its box: the cards of a list repeat it over the same
  // ground, so it is copied whole from the pixels it made there last time when it can be.
  QPainter painter(this);
  const TintedFrameStyle& frame = frameStyle();
  const QColor ink = color_.resolved();
  const QString& key = keptKey_.of("chip",
                                    {int(icon_), ink.rgba(), atOpacity(frame.fill.resolved(), frame.fillOpacity).rgba(),
                                     atOpacity(frame.border.resolved(), frame.borderOpacity).rgba(), frame.radius, qRound(frame.borderWidth * 1000),
                                     int(layoutDirection()) * 1000 + int(painter.renderHints()), paintedLabel_->geometry().x() * 10000 + paintedLabel_->geometry().width()},
                                    AppTextStyles::size11.font().resolve(font()), paintedLabel_->text());
  paintOverKeptGround(painter, QRectF(rect()), key, [&](QPainter& into) {
    paintTintedFrame(into, rect(), frame);
    paintAppIcon(into, icon_, QRectF(iconRect()), ink, kAppIconStroke * kIconSize / 20.0);
    paintedLabel_->paint(into);
  }, 0);
}

}  // namespace brivel
