/*
 * Paints and fills the wide layout's side panel: a header with logo, name, badge and gear, a
 * scrolling list of entries and an optional foot button. The constructor builds the fixed parts,
 * then setIdentity() and rebuildEntries() fill them. The sidebar works out its own selection from
 * its entries, exact routes and location through the chrome rules, so new entries or a new
 * location run applySelection() again. A tap only calls back; the highlight moves when a new
 * location is set.
 */
#include "app/features/provider_chrome/presentation/widgets/companion_sidebar.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

#include "app/core/design/app_radius.h"
#include "app/core/design/app_text_styles.h"
#include "app/core/theme/app_colors.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_icon.h"
#include "app/core/widgets/app_icon_button.h"
#include "app/core/widgets/status_badge.h"
#include "app/core/widgets/widget_support.h"
#include "app/features/provider_chrome/domain/provider_chrome_rules.h"
#include "app/features/provider_chrome/presentation/widgets/provider_picture.h"

namespace brivel {

namespace {

constexpr int kSidebarIcon = 18;
constexpr int kSidebarEntryHeight = 40;

// A rule of equal dashes across the width: one per whole 6 px, 1.5 px of space on either side.
class SidebarDottedLine : public QWidget {
 public:
  explicit SidebarDottedLine(QWidget* parent) : QWidget(parent) { setFixedHeight(1); }

 protected:
  void paintEvent(QPaintEvent*) override {
    // At 200 px: floor(200 / 6) = 33 dashes in slots of about 6.06 px, each dash about 3.06 px
    // long. Spreading the remainder over the slots lets the last one end at the edge. Below 6 px
    // there would be none, and the return avoids dividing by zero.
    const int dashes = int(std::floor(width() / 6.0));
    if (dashes < 1) return;
    QPainter painter(this);
    const qreal slot = qreal(width()) / dashes;
    for (int i = 0; i < dashes; ++i) painter.fillRect(QRectF(i * slot + 1.5, 0, slot - 3, 1), QColor(AppColors::border));
  }
};

// One entry: its icon and its label, tinted when selected.
class SidebarEntry : public QWidget {
 public:
  SidebarEntry(const CompanionNavItem& item, std::function<void()> onTap, QWidget* parent)
      : QWidget(parent), item_(item), onTap_(std::move(onTap)) {
    setObjectName(QStringLiteral("sidebarItem"));
    setProperty("route", item.route);
    setFixedHeight(kSidebarEntryHeight);
    setCursor(Qt::PointingHandCursor);
    setFont(AppTextStyles::size13.font());
    setToolTip(item.label);
  }
  void setSelected(bool selected) {
    // Skips the repaint for entries whose state stays the same, as applySelection() calls this on
    // every one.
    if (selected == selected_) return;
    selected_ = selected;
    setProperty("selected", selected);
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (selected_ || underMouse()) {
      painter.setPen(Qt::NoPen);
      painter.setBrush(selected_ ? QColor(AppColors::selected) : atOpacity(AppColors::textMuted, 0.08));
      painter.drawRoundedRect(QRectF(rect()), AppRadius::sm, AppRadius::sm);
    }
    const QColor colour = selected_ ? QColor(AppColors::brand) : QColor(AppColors::textSecondary);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const int pad = AppSpacing::md;
    // An 18 px icon in a 40 px entry starts 11 px down. Right to left it is measured from the far
    // edge, and the text box below is mirrored the same way.
    const QRectF icon(rtl ? width() - pad - kSidebarIcon : pad, (height() - kSidebarIcon) / 2.0, kSidebarIcon, kSidebarIcon);
    paintAppIcon(painter, item_.icon, icon, colour, kAppIconStroke * kSidebarIcon / 20.0);
    const int textStart = pad + kSidebarIcon + AppSpacing::sm;
    const QRect text = rtl ? QRect(pad, 0, width() - textStart - pad, height()) : QRect(textStart, 0, width() - textStart - pad, height());
    painter.setPen(colour);
    painter.setLayoutDirection(layoutDirection());
    // A label too long for its box is shortened here; the tooltip still carries it whole.
    const QString shown = painter.fontMetrics().elidedText(item_.label, Qt::ElideRight, text.width());
    painter.drawText(text, Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft), shown);
  }
  void enterEvent(QEnterEvent*) override { update(); }
  void leaveEvent(QEvent*) override { update(); }
  void mouseReleaseEvent(QMouseEvent* event) override {
    // Only a left release inside the entry counts, so pressing and sliding off before letting go
    // chooses nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap_) onTap_();
  }

 private:
  CompanionNavItem item_;
  std::function<void()> onTap_;
  bool selected_ = false;
};

}  // namespace

CompanionSidebar::CompanionSidebar(CompanionIdentity identity, QList<CompanionNavItem> items, QString location,
                                   CompanionSidebarSetup setup, std::function<void(const QString& route)> onSelect,
                                   std::function<void()> onSettings, QWidget* parent)
    : QWidget(parent),
      items_(std::move(items)),
      location_(std::move(location)),
      exactRoutes_(std::move(setup.exactRoutes)),
      onSelect_(std::move(onSelect)),
      roleBadge_(std::move(setup.roleBadge)) {
  setObjectName(QStringLiteral("companionSidebar"));
  // The margins lie outside the painted panel: the widget is wider by both, so a setup width of
  // 220 gives a panel of 220 px.
  setFixedWidth(setup.width + 2 * kSideMargin);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(kSideMargin + AppSpacing::sm, kEndMargin + AppSpacing::md, kSideMargin + AppSpacing::sm,
                            kEndMargin + AppSpacing::md);
  outer->setSpacing(0);

  auto* header = new QHBoxLayout();
  header->setSpacing(AppSpacing::sm);
  logo_ = new ProviderPicture(36, AppRadius::xs * 0.6, setup.logoPlaceholder.icon, this);
  if (setup.logoPlaceholder.tile) logo_->setPlaceholderTile(*setup.logoPlaceholder.tile);
  logo_->setObjectName(QStringLiteral("sidebarLogo"));
  header->addWidget(logo_, 0, Qt::AlignVCenter);
  auto* column = new QVBoxLayout();
  column->setSpacing(AppSpacing::xxs);
  name_ = new AppText(QString(), AppTextStyles::size13.c(AppColors::textPrimary), 1, this);
  name_->setObjectName(QStringLiteral("sidebarName"));
  column->addWidget(name_);
  approval_ = new StatusBadge(QString(), AppColors::warning, {}, this);
  approval_->setObjectName(QStringLiteral("sidebarApproval"));
  column->addWidget(approval_, 0, Qt::AlignLeading);
  header->addLayout(column, 1);
  AppIconButtonStyle gear;
  gear.size = 31;
  gear.iconSize = 17;
  settings_ = new AppIconButton(AppIcon::settings, setup.settingsLabel, gear, this);
  settings_->setObjectName(QStringLiteral("sidebarSettings"));
  connect(settings_, &AppIconButton::pressed, this, [onSettings = std::move(onSettings)] {
    if (onSettings) onSettings();
  });
  header->addWidget(settings_, 0, Qt::AlignTop);
  // The gear is made either way; hidden, it takes no room in the header.
  settings_->setVisible(setup.settings);
  outer->addLayout(header);
  outer->addSpacing(AppSpacing::md);
  auto* rule = new SidebarDottedLine(this);
  auto* ruleRow = new QHBoxLayout();
  ruleRow->setContentsMargins(10, 0, 10, 0);
  ruleRow->addWidget(rule);
  outer->addLayout(ruleRow);
  outer->addSpacing(AppSpacing::sm);

  auto* scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("sidebarScroll"));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The entries stand on the panel's own surface.
  scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget, QScrollArea > QWidget > QWidget { background: transparent; }"));
  auto* body = new QWidget(scroll);
  list_ = new QVBoxLayout(body);
  list_->setContentsMargins(0, 0, 0, 0);
  list_->setSpacing(AppSpacing::xs);
  // The stretch stays last and pushes the entries to the top; rebuildEntries() inserts in front of
  // it.
  list_->addStretch(1);
  scroll->setWidget(body);
  outer->addWidget(scroll, 1);
  if (!setup.footLabel.isEmpty()) {
    auto* foot = new AppButton(setup.footLabel, AppButtonVariant::secondary, AppButtonSize::medium, this);
    foot->setObjectName(QStringLiteral("sidebarFoot"));
    foot->setIcon(AppIcon::users);
    connect(foot, &AppButton::pressed, this, [onFoot = std::move(setup.onFoot)] {
      if (onFoot) onFoot();
    });
    outer->addSpacing(AppSpacing::sm);
    outer->addWidget(foot);
    foot_ = foot;
  }

  // Both calls use name_, logo_, approval_ or list_, so they have to come after those are made.
  setIdentity(identity);
  rebuildEntries();
}

void CompanionSidebar::setIdentity(const CompanionIdentity& identity) {
  identity_ = identity;
  name_->setText(identity.name.isEmpty() ? QStringLiteral("…") : identity.name);
  logo_->setUrl(identity.pictureUrl.value_or(QString()));
  // A fixed role badge wins over the approval state, whatever the identity says.
  if (!roleBadge_.isEmpty()) {
    approval_->setLabel(roleBadge_);
    approval_->setColor(AppColors::brand);
    return;
  }
  approval_->setLabel(identity.approved ? QStringLiteral("تأیید شده") : QStringLiteral("در حال بررسی"));
  approval_->setColor(identity.approved ? AppColors::success : AppColors::warning);
}

void CompanionSidebar::setItems(const QList<CompanionNavItem>& items) {
  // The shell passes its entries on every wide apply(), resizes included; leaving equal lists
  // alone keeps the entry widgets and avoids rebuilding them for nothing.
  if (items == items_) return;
  items_ = items;
  rebuildEntries();
}

void CompanionSidebar::setLocation(const QString& location) {
  location_ = location;
  applySelection();
}

// The first test matters when nothing is selected: selected_ is then -1, and an index of -1 would
// otherwise count as selected.
bool CompanionSidebar::isSelected(int index) const { return index >= 0 && index == selected_; }

void CompanionSidebar::rebuildEntries() {
  qDeleteAll(entries_);
  entries_.clear();
  auto* body = list_->parentWidget();
  for (int i = 0; i < items_.size(); ++i) {
    // The tap holds its own copy of the route, so it does not depend on the index or on items_
    // later.
    const QString route = items_.at(i).route;
    auto* entry = new SidebarEntry(items_.at(i), [this, route] {
      if (onSelect_) onSelect_(route);
    }, body);
    list_->insertWidget(i, entry);
    entries_.append(entry);
  }
  selected_ = -1;
  applySelection();
}

void CompanionSidebar::applySelection() {
  ProviderChromeInput input;
  input.sidebarItems = items_;
  input.sidebarExactRoutes = exactRoutes_;
  // Only the entries, exact routes and location matter here, so the other fields stay at their
  // defaults. With /companion (exact) and /companion/desk as entries, /companion/desk/7 selects
  // index 1, while /companion/other selects none: -1 then matches no entry and all are cleared.
  selected_ = providerChromeState(input, kProviderWideWidth, location_).sidebarSelected;
  for (int i = 0; i < entries_.size(); ++i) static_cast<SidebarEntry*>(entries_.at(i))->setSelected(i == selected_);
}

void CompanionSidebar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // The extra half pixel puts the middle of the 1 px border line on pixel centres. At a setup
  // width of 220 the outline is 219 px across, and the pen's half pixel on each side makes it 220.
  const QRectF panel = QRectF(rect()).adjusted(kSideMargin + 0.5, kEndMargin + 0.5, -kSideMargin - 0.5, -kEndMargin - 0.5);
  painter.setPen(QPen(QColor(AppColors::border), 1));
  painter.setBrush(QColor(AppColors::surface));
  painter.drawRoundedRect(panel, AppRadius::lg, AppRadius::lg);
}

}  // namespace brivel
