/*
 * Supplies the shared look and widgets of the finance sections and sheets: tone colours, text and
 * frame styles, a card with a ready column, a figure tile, an amount line and a scrolling sheet
 * frame. A section calls FinanceSurface::inside once, while it has no layout, and fills the
 * returned column. FinanceSheetFrame measures its child at the width the child will get and leaves
 * what remains below the header to a scroll area. Code that rebuilds rows empties their layout
 * through clearLayout first.
 */
#include "app/core/finance/widgets/finance_parts.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/core/design/app_radius.h"
#include "app/core/finance/finance_format.h"
#include "app/core/presentation/overlay_host.h"
#include "app/core/theme/app_colors.h"
#include "app/core/widgets/app_icon_button.h"
#include "app/core/widgets/widget_support.h"

namespace brivel {

// There is no default case, so a compiler can warn about a tone missing here. Brand, or a value
// outside the enum, reaches the final return.
AdaptiveColor financeToneColor(FinanceTone tone) {
  switch (tone) {
    case FinanceTone::success: return AppColors::success;
    case FinanceTone::warning: return AppColors::warning;
    case FinanceTone::info: return AppColors::info;
    case FinanceTone::danger: return AppColors::danger;
    case FinanceTone::violet: return AppColors::violet;
    case FinanceTone::brand: break;
  }
  return AppColors::brand;
}

const AppTextStyle& financeMutedStyle() {
  static const AppTextStyle style = AppTextStyles::size12.c(AppColors::textSecondary);
  return style;
}

const AppTextStyle& financeTitleStyle() {
  static const AppTextStyle style = AppTextStyles::size14.c(AppColors::textPrimary);
  return style;
}

TintedFrameStyle financeCardLook() { return {AppColors::surface, 1, AppColors::border, 1, AppRadius::xl}; }

TintedFrameStyle financeTileLook(bool filled) { return {AppColors::surfaceAlt, filled ? 1.0 : 0.0, AppColors::border, 1, AppRadius::md}; }

FinanceSurface::FinanceSurface(QWidget* parent) : TintedFrame(financeCardLook(), parent), column_(new QVBoxLayout(this)) {
  column_->setContentsMargins(AppSpacing::lg, AppSpacing::lg, AppSpacing::lg, AppSpacing::lg);
  column_->setSpacing(AppSpacing::md);
}

FinanceSurface* FinanceSurface::inside(QWidget* section) {
  auto* outer = new QVBoxLayout(section);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* surface = new FinanceSurface(section);
  outer->addWidget(surface);
  return surface;
}

FinanceFigureTile::FinanceFigureTile(QString label, QString value, AdaptiveColor color, QWidget* parent)
    : QWidget(parent), color_(color) {
  setObjectName(QStringLiteral("financeFigureTile"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(AppSpacing::md, AppSpacing::sm, AppSpacing::md, AppSpacing::sm);
  column->setSpacing(AppSpacing::xxs);
  auto* top = new QHBoxLayout;
  top->setSpacing(AppSpacing::sm);
  // Reserves room before the label for the 6 wide dot; a wider dot in paintEvent would run into
  // the text.
  top->addSpacing(10);  // the dot is painted here
  label_ = new AppText(std::move(label), financeMutedStyle(), 1, this);
  top->addWidget(label_, 1);
  column->addLayout(top);
  value_ = new AppText(std::move(value), AppTextStyles::size14.c(color_), 1, this);
  value_->setObjectName(QStringLiteral("financeFigureValue"));
  column->addWidget(value_);
}

void FinanceFigureTile::setLabel(const QString& label) { label_->setText(label); }
void FinanceFigureTile::setValue(const QString& value) { value_->setText(value); }
QString FinanceFigureTile::value() const { return value_->text(); }

void FinanceFigureTile::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(atOpacity(color_.resolved(), 0.08));
  painter.drawRoundedRect(QRectF(rect()), AppRadius::md, AppRadius::md);
  // The label is a direct child, so its geometry is in this tile's coordinates. Subtracting 3
  // centres the 6 high dot on the label's line.
  const QRect dot(0, label_->geometry().center().y() - 3, 6, 6);
  // The painter does not mirror by itself, so right to left needs its own x: the margin and the
  // dot's 6 come off the width, which puts the dot in the spacing the mirrored layout left at the
  // right.
  const int x = layoutDirection() == Qt::RightToLeft ? width() - AppSpacing::md - 6 : AppSpacing::md;
  painter.setBrush(color_.resolved());
  painter.drawEllipse(dot.translated(x, 0));
}

QWidget* financeDetailLine(const FinanceAmountLine& line, const QString& currency, QWidget* parent) {
  auto* row = new QWidget(parent);
  row->setObjectName(QStringLiteral("financeDetailLine"));
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(AppSpacing::sm);
  layout->addWidget(new AppText(line.label, financeMutedStyle(), 1, row), 1);
  layout->addWidget(new AppText(financeAmount(line.amount, currency), AppTextStyles::size12.c(AppColors::textPrimary), 1, row));
  return row;
}

FinanceSheetFrame::FinanceSheetFrame(QString title, QWidget* child, QWidget* parent) : QWidget(parent), child_(child) {
  setObjectName(QStringLiteral("financeSheetFrame"));
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  // No layout of its own: the overlay asks this widget for its height at the sheet's width.
  header_ = new QWidget(this);
  auto* row = new QHBoxLayout(header_);
  row->setContentsMargins(AppSpacing::lg, 0, AppSpacing::sm, AppSpacing::sm);
  auto* titleText = new AppText(std::move(title), AppTextStyles::size16.c(AppColors::textPrimary), 1, header_);
  titleText->setObjectName(QStringLiteral("financeSheetTitle"));
  row->addWidget(titleText, 1);
  auto* close = new AppIconButton(AppIcon::close, QStringLiteral("بستن"), {}, header_);
  close->setObjectName(QStringLiteral("financeSheetClose"));
  row->addWidget(close);
  connect(close, &AppIconButton::pressed, this, [this] { OverlayHost::dismiss(this); });

  scroll_ = new QScrollArea(this);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setWidgetResizable(true);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->viewport()->setAutoFillBackground(false);
  auto* holder = new QWidget;
  holder->setAutoFillBackground(false);
  auto* centre = new QHBoxLayout(holder);
  centre->setContentsMargins(AppSpacing::lg, 0, AppSpacing::lg, AppSpacing::xl);
  child_->setMaximumWidth(kMaxContentWidth);
  centre->addWidget(child_);
  // setWidget hands the holder to the scroll area, and the layout has already made child_ a child
  // of the holder; this is how the frame comes to own it.
  scroll_->setWidget(holder);
}

// Repeats the holder's side and bottom margins and its width cap, so a change there must be made
// here too. With lg at 16, a width of 560 measures the child at 528, and 700 measures it at the
// 620 cap.
int FinanceSheetFrame::heightForWidth(int width) const {
  const int inner = std::min(kMaxContentWidth, width - 2 * AppSpacing::lg);
  const int body = child_->hasHeightForWidth() ? child_->heightForWidth(inner) : child_->sizeHint().height();
  return header_->sizeHint().height() + body + AppSpacing::xl;
}

QSize FinanceSheetFrame::sizeHint() const {
  // 560 stands in while there is no width, as a content width worked out from 0 would be negative.
  const int w = width() > 0 ? width() : 560;
  return {w, heightForWidth(w)};
}

void FinanceSheetFrame::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const int headerHeight = header_->sizeHint().height();
  header_->setGeometry(0, 0, width(), headerHeight);
  scroll_->setGeometry(0, headerHeight, width(), std::max(0, height() - headerHeight));
}

void clearLayout(QLayout* layout) {
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      // Deletion waits for the event loop, so a button inside can start the rebuild from its own
      // press. Hiding first keeps the old widget from showing over the new rows until then.
      w->hide();
      w->deleteLater();
    } else if (QLayout* inner = item->layout()) {
      clearLayout(inner);
    }
    // takeAt gives up ownership of the item. For a nested layout the item is the layout itself,
    // already emptied by the recursion; for a widget it is just the wrapper.
    delete item;
  }
}

QBoxLayout* financeRow(int spacing) {
  auto* row = new QHBoxLayout;
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(spacing);
  return row;
}

}  // namespace brivel
