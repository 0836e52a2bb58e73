/*
 * Lays out a seller page's header as one row and switches its parts by the width of the window.
 * The constructor builds the parts from the args; both forms of the action exist from then on, and
 * applyWidth() picks the visible one. event() finds the window when the header is shown or
 * reparented and puts an event filter on it, and eventFilter() runs applyWidth() again when that
 * window is resized.
 */
#include "app/features/dashboard/presentation/widgets/seller_page_header.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "app/core/design/app_radius.h"
#include "app/core/design/app_text_styles.h"
#include "app/core/router/app_router.h"
#include "app/core/router/router_view.h"
#include "app/core/theme/app_colors.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_icon_button.h"
#include "app/core/widgets/app_info_chip.h"
#include "app/core/widgets/widget_support.h"

namespace brivel {

namespace {

// The navigator of the view the header stands in; none outside a view.
AppRouter* sellerHeaderRouter(const QWidget* widget) {
  // The walk starts at the widget itself and goes up, so with nested views the innermost one
  // supplies the router.
  for (const QWidget* w = widget; w; w = w->parentWidget())
    if (const auto* view = qobject_cast<const RouterView*>(w)) return &view->router();
  return nullptr;
}

// The page's icon on a 10 % tint of the primary colour.
class SellerHeaderTile : public QWidget {
 public:
  SellerHeaderTile(AppIcon icon, QWidget* parent) : QWidget(parent), icon_(icon) { setFixedSize(40, 40); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(atOpacity(AppColors::brand, 0.10));
    painter.drawRoundedRect(QRectF(rect()), 10, 10);
    // A 20 px icon at offset 10 sits centred in the 40 px tile: 10 + 20 + 10.
    paintAppIcon(painter, icon_, QRectF(10, 10, 20, 20), QColor(AppColors::brand));
  }

 private:
  AppIcon icon_;
};

}  // namespace

SellerPageHeader::SellerPageHeader(SellerPageHeaderArgs args, QWidget* parent) : QWidget(parent), args_(std::move(args)) {
  setObjectName(QStringLiteral("sellerPageHeader"));
  setFixedHeight(kHeight);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(AppSpacing::md, 0, AppSpacing::md, 0);
  row->setSpacing(AppSpacing::sm);

  // Whether there is a back button is settled here once, from the parent passed in. That parent
  // must already stand inside its RouterView; with a null parent no router is found and no button
  // is made.
  AppRouter* router = sellerHeaderRouter(parent);
  if (router && router->canPop()) {
    back_ = new AppIconButton(AppIcon::chevronRight, QStringLiteral("بازگشت"), {}, this);
    back_->setObjectName(QStringLiteral("sellerHeaderBack"));
    // The router is looked up again at the press, since the header may have moved or the history
    // may have run out since construction.
    connect(back_, &AppIconButton::pressed, this, [this] {
      AppRouter* r = sellerHeaderRouter(this);
      if (r && r->canPop()) r->pop();
    });
    row->addWidget(back_);
  }
  row->addWidget(new SellerHeaderTile(args_.icon, this));

  auto* titles = new QWidget(this);
  auto* column = new QVBoxLayout(titles);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* title = new AppText(args_.title, AppTextStyles::size16.c(AppColors::textPrimary), 1, titles);
  title->setObjectName(QStringLiteral("sellerHeaderTitle"));
  column->addWidget(title);
  if (args_.subtitle) {
    auto* subtitle = new AppText(*args_.subtitle, AppTextStyles::size11.c(AppColors::textMuted), 1, titles);
    subtitle->setObjectName(QStringLiteral("sellerHeaderSubtitle"));
    column->addWidget(subtitle);
  }
  row->addWidget(new tour::Coach(0, args_.titleTip, titles, this), 1);

  if (args_.info) {
    info_ = new AppInfoChip(AppIcon::info, *args_.info, AppColors::textSecondary, this);
    info_->setObjectName(QStringLiteral("sellerHeaderInfo"));
    row->addWidget(info_);
  }
  if (args_.actionLabel) {
    // Both forms of the action share one container, so a single tour tip covers whichever of them
    // is visible.
    auto* actions = new QWidget(this);
    auto* slot = new QHBoxLayout(actions);
    slot->setContentsMargins(0, 0, 0, 0);
    action_ = new AppButton(*args_.actionLabel, AppButtonVariant::primary, AppButtonSize::small, actions);
    action_->setObjectName(QStringLiteral("sellerHeaderAction"));
    action_->setIcon(AppIcon::plus);
    AppIconButtonStyle square;
    square.size = 40;
    square.color = AppColors::brand;
    compactAction_ = new AppIconButton(AppIcon::plus, *args_.actionLabel, square, actions);
    compactAction_->setObjectName(QStringLiteral("sellerHeaderCompactAction"));
    for (QWidget* button : {static_cast<QWidget*>(action_), static_cast<QWidget*>(compactAction_)}) {
      button->setEnabled(bool(args_.onAction));
      slot->addWidget(button);
    }
    connect(action_, &AppButton::pressed, this, [this] {
      if (args_.onAction) args_.onAction();
    });
    connect(compactAction_, &AppIconButton::pressed, this, [this] {
      if (args_.onAction) args_.onAction();
    });
    row->addWidget(new tour::Coach(0, args_.actionTip, actions, this));
  }
  // Gives a first state from the present window; event() repeats it once the header is shown.
  applyWidth();
}

QSize SellerPageHeader::sizeHint() const { return {QWIDGETSIZE_MAX, kPreferredHeight}; }

bool SellerPageHeader::event(QEvent* event) {
  if (event->type() == QEvent::Show || event->type() == QEvent::ParentChange) {
    QWidget* top = window();
    // The filter follows the header: it comes off the old window before the new one gets it, or
    // the old window's events would keep arriving. A header that is its own window is not watched,
    // and watchedWindow_ becomes null.
    if (top != watchedWindow_) {
      if (watchedWindow_) watchedWindow_->removeEventFilter(this);
      watchedWindow_ = top != this ? top : nullptr;
      if (watchedWindow_) watchedWindow_->installEventFilter(this);
    }
    applyWidth();
  }
  return QWidget::event(event);
}

bool SellerPageHeader::eventFilter(QObject* watched, QEvent* event) {
  // Only the width is read here; the event goes on to the base class, so the window still handles
  // its own resize.
  if (watched == watchedWindow_ && event->type() == QEvent::Resize) applyWidth();
  return QWidget::eventFilter(watched, event);
}

void SellerPageHeader::applyWidth() {
  // The window's width decides, as the pages around it do.
  const QWidget* top = window();
  // The bound is exclusive: at 559 px the plus button stands in for the labelled one and the chip
  // is hidden, at 560 px it is the other way round. Parts the args left out are null, hence the
  // checks below.
  narrow_ = top && top->width() < kNarrowWidth;
  if (info_) info_->setVisible(!narrow_);
  if (action_) action_->setVisible(!narrow_);
  if (compactAction_) compactAction_->setVisible(narrow_);
}

}  // namespace brivel
