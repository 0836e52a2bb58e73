/*
 * Shows the gallery's sections in one to three columns under a header that stays put while the
 * page scrolls. The sections are built once in the constructor; arrange() then moves the same
 * widgets between columns whenever a resize crosses a width limit. The light and dark switch goes
 * through the theme controller, whose change signal updates the switch and restyles the whole
 * application, so a change made elsewhere takes the same path.
 */
#include "tools/gallery/component_gallery.h"
#include "tools/gallery/gallery_updates.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

#include "app/core/design/app_radius.h"
#include "app/core/presentation/window_overlay_host.h"
#include "app/core/theme/app_colors.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/theme_controller.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_segmented.h"
#include "app/core/widgets/widget_support.h"

namespace brivel::gallery {

// Palette and style sheet are set for the whole application. The explicit update also repaints
// widgets that, like Backdrop, read their colours while painting and might otherwise keep the old
// ones.
void applyTheme() {
  const AppTheme theme = AppTheme::build(ThemeController::isLight());
  QApplication::setPalette(theme.palette);
  qApp->setStyleSheet(theme.styleSheet);
  for (QWidget* widget : QApplication::allWidgets()) widget->update();
}

namespace {

// The page background, painted from the pair so it follows a flip.
class Backdrop : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), AppColors::background.resolved());
  }
};

}  // namespace

ComponentGallery::ComponentGallery(ThemeController& theme, QWidget* parent) : QWidget(parent), theme_(theme) {
  setObjectName(QStringLiteral("componentGallery"));
  setLayoutDirection(Qt::RightToLeft);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  header_ = new Backdrop;
  auto* bar = new QHBoxLayout(header_);
  bar->setContentsMargins(AppSpacing::xl, AppSpacing::lg, AppSpacing::xl, AppSpacing::sm);
  bar->setSpacing(AppSpacing::md);
  auto* title = new AppText(QStringLiteral("گالری اجزای رابط"), AppTextStyles::size20.c(AppColors::textPrimary), 1);
  bar->addWidget(title, 1);
  auto* mode = new AppSegmented({{true, QStringLiteral("روشن")}, {false, QStringLiteral("تاریک")}},
                                ThemeController::isLight());
  mode->setObjectName(QStringLiteral("galleryTheme"));
  mode->setFixedWidth(200);
  connect(mode, &AppSegmented::changed, this, [this, mode](const QVariant& light) {
    mode->setValue(light);
    // Applied at once; the store write that follows may finish later.
    theme_.setMode(light.toBool() ? ThemeMode::Light : ThemeMode::Dark);
  });
  connect(&theme_, &ThemeController::changed, this, [mode] {
    // Keeps the switch right when the mode was changed somewhere other than here.
    mode->setValue(ThemeController::isLight());
    applyTheme();
  });
  bar->addWidget(mode);
  layout->addWidget(header_);

  page_ = new Backdrop;
  page_->setObjectName(QStringLiteral("galleryPage"));
  columns_ = new QHBoxLayout(page_);
  columns_->setContentsMargins(AppSpacing::xl, AppSpacing::sm, AppSpacing::xl, AppSpacing::xl);
  columns_->setSpacing(AppSpacing::lg);
  for (const GallerySection& section : gallerySections()) {
    QWidget* built = section.build();
    // Gives the section an owner at once; a layout places widgets but does not own them, so they
    // survive each new arrangement.
    built->setParent(page_);
    sections_ << built;
  }
  scroll_ = new QScrollArea;
  scroll_->setWidgetResizable(true);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->setWidget(page_);
  layout->addWidget(scroll_, 1);
  // A single column holds the sections until the first resize picks the count that fits.
  arrange(1);
  // Toasts and dialogs of the messages section open here.
  new WindowOverlayHost(this);
}

// Sections go to the shortest column, in order, so columns end near each other.
void ComponentGallery::arrange(int columns) {
  // A resize that keeps the column count leaves each section in its column, so sections do not
  // jump about while the window is dragged.
  if (columns == columnCount_) return;
  columnCount_ = columns;
  // Empties the old columns. Deleting a layout item frees the item and not the widget it places,
  // so the sections remain to be added again below.
  while (QLayoutItem* item = columns_->takeAt(0)) {
    if (QLayout* column = item->layout()) {
      while (QLayoutItem* inner = column->takeAt(0)) delete inner;
    }
    delete item;
  }
  // Side margins and the gaps between columns are taken off first. The lower bound of 1 keeps the
  // width positive while the window is very narrow or not yet sized.
  const int available = std::max(1, width() - 2 * AppSpacing::xl - (columns - 1) * AppSpacing::lg);
  const int columnWidth = available / columns;
  QList<QVBoxLayout*> stacks;
  QList<int> heights;
  for (int i = 0; i < columns; ++i) {
    auto* stack = new QVBoxLayout;
    stack->setSpacing(AppSpacing::lg);
    columns_->addLayout(stack, 1);
    stacks << stack;
    heights << 0;
  }
  for (QWidget* section : sections_) {
    // On a tie the first column wins. With three columns, gaps left aside, heights 300, 100, 150
    // and 80 go to columns 0, 1, 2 and then 1, which is the shortest at 100.
    const int shortest = int(std::min_element(heights.begin(), heights.end()) - heights.begin());
    stacks[shortest]->addWidget(section);
    // A section whose text wraps is measured at the column's width, since its size hint would
    // assume another width.
    const int h = section->hasHeightForWidth() ? section->heightForWidth(columnWidth) : section->sizeHint().height();
    heights[shortest] += h + AppSpacing::lg;
  }
  // The stretch takes up the spare height, so sections in a shorter column stay at the top at
  // their own size.
  for (QVBoxLayout* stack : stacks) stack->addStretch(1);
}

void ComponentGallery::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const int w = event->size().width();
  // A width of 1200 gives three columns, 1199 and 760 give two, and 759 gives one.
  arrange(w >= 1200 ? 3 : w >= 760 ? 2 : 1);
}

// Height needed to show everything without scrolling. It measures the columns as they stand, so
// the widget should already have its width when this is asked.
int ComponentGallery::fullHeight(int width) const {
  const int pageHeight = page_->layout()->hasHeightForWidth() ? page_->layout()->totalHeightForWidth(width)
                                                               : page_->layout()->totalSizeHint().height();
  return header_->sizeHint().height() + pageHeight;
}

void ComponentGallery::focusShowcase() {
  // One widget holds the keyboard at a time: a filter tile, whose ring is the newer one.
  if (auto* tile = findChild<QWidget*>(QLatin1String(kFocusedTile))) tile->setFocus(Qt::TabFocusReason);
  else if (auto* button = findChild<AppButton*>(QStringLiteral("galleryFocusedButton"))) button->setFocus(Qt::TabFocusReason);
}

}  // namespace brivel::gallery
