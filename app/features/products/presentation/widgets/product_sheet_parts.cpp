/*
 * Builds pieces that a product sheet is assembled from, with sizes and spacing fixed here. The
 * builder functions return widgets or layouts for the caller to place and keep no state of their
 * own. The field pair instead re-arranges itself on resize, using its layout's direction as its
 * only record of the current arrangement. Body swapping works on the caller's stack and pointer,
 * so that pointer keeps naming the page on show.
 */
#include "app/features/products/presentation/widgets/product_sheet_parts.h"

#include <QPainter>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "app/core/design/app_radius.h"
#include "app/core/design/app_text_styles.h"
#include "app/core/presentation/overlay_host.h"
#include "app/core/theme/app_colors.h"
#include "app/core/widgets/app_icon_button.h"
#include "app/core/widgets/widget_support.h"
#include "app/features/products/presentation/widgets/product_widgets.h"

namespace brivel {

// Starts stacked, so isWide() is false and the 12 px spacing already fits a first resize that
// stays narrow.
SideBySideFields::SideBySideFields(QWidget* first, QWidget* second, int wideFrom, QWidget* parent)
    : QWidget(parent), layout_(new QBoxLayout(QBoxLayout::TopToBottom, this)), wideFrom_(wideFrom) {
  layout_->setContentsMargins(0, 0, 0, 0);
  layout_->setSpacing(12);
  layout_->addWidget(first, 1);
  layout_->addWidget(second, 1);
}

void SideBySideFields::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const bool wide = event->size().width() >= wideFrom_;
  // Touches the layout only when the threshold is crossed: with wideFrom 400, going from 399 to
  // 400 turns the pair into a row, while 400 to 500 changes nothing.
  if (wide == isWide()) return;
  layout_->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
  layout_->setSpacing(wide ? 10 : 12);
}

QWidget* productSheetHeader(const ProductSheetHeaderArgs& args, QWidget* sheet) {
  auto* header = new QWidget;
  header->setObjectName(QStringLiteral("productSheetHeader"));
  auto* column = new QVBoxLayout(header);
  column->setContentsMargins(AppSpacing::lg, AppSpacing::sm, AppSpacing::lg, AppSpacing::sm);
  column->setSpacing(AppSpacing::xs);
  auto* row = new QHBoxLayout;
  row->setSpacing(AppSpacing::md);
  row->addWidget(productThumbnail(args.pictureUrl, args.thumbnailSize, args.fileHost), 0, Qt::AlignTop);
  auto* text = new QVBoxLayout;
  text->setSpacing(2);
  text->addWidget(new AppText(args.title, AppTextStyles::size16.c(AppColors::textPrimary), 1));
  auto* name = new AppText(args.name, AppTextStyles::size13.c(AppColors::textPrimary), 2);
  name->setObjectName(QStringLiteral("productSheetName"));
  text->addWidget(name);
  auto* count = new AppText(args.countLine, AppTextStyles::size12.c(AppColors::textSecondary), 1);
  count->setObjectName(QStringLiteral("productSheetCount"));
  text->addWidget(count);
  row->addLayout(text, 1);
  auto* close = new AppIconButton(AppIcon::close, QStringLiteral("بستن"));
  close->setObjectName(QStringLiteral("productSheetClose"));
  // With the sheet as context object, Qt drops the connection when the sheet is destroyed, so the
  // captured pointer is not used after that.
  QObject::connect(close, &AppIconButton::pressed, sheet, [sheet] { OverlayHost::dismiss(sheet); });
  row->addWidget(close, 0, Qt::AlignTop);
  column->addLayout(row);
  return header;
}

// The host must not have a layout yet, since Qt refuses to install a second one.
QVBoxLayout* productColumn(QWidget* host, int spacing, int margin) {
  auto* layout = new QVBoxLayout(host);
  layout->setContentsMargins(margin, margin, margin, margin);
  layout->setSpacing(spacing);
  return layout;
}

// A null body is fine for the first call; next must be a different widget from body, which is
// queued for deletion here.
void swapProductBody(QStackedLayout* stack, QWidget*& body, QWidget* next) {
  if (body) {
    stack->removeWidget(body);
    // Deferred deletion lets a signal handler running inside the old body finish first.
    body->deleteLater();
  }
  body = next;
  stack->addWidget(body);
  // A stacked layout makes an added page current by itself only when it was empty.
  stack->setCurrentWidget(body);
}

QScrollArea* productSheetScroll(QWidget* content) {
  auto* scroll = new QScrollArea;
  scroll->setObjectName(QStringLiteral("productSheetScroll"));
  scroll->setFrameShape(QFrame::NoFrame);
  // The content follows the viewport's width, so it reflows instead of needing the hidden
  // horizontal bar.
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->viewport()->setAutoFillBackground(false);
  content->setAutoFillBackground(false);
  scroll->setWidget(content);
  // Dragging the list puts the keyboard away: the focused field gives its focus up.
  QObject::connect(scroll->verticalScrollBar(), &QScrollBar::sliderPressed, scroll, [scroll] {
    if (QWidget* focused = scroll->focusWidget()) focused->clearFocus();
  });
  return scroll;
}

}  // namespace brivel
