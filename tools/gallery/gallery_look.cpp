// The gallery's sections of the theme's controls, icon tints, the three-dot menu and the logo.
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <utility>

#include "app/core/widgets/app_bottom_nav.h"
#include "app/core/widgets/app_card.h"
#include "app/core/widgets/app_icon_box.h"
#include "app/core/widgets/app_overflow_menu.h"
#include "app/core/widgets/brivel_logo.h"
#include "app/core/widgets/icon_tint.h"
#include "app/core/widgets/status_badge.h"
#include "app/core/widgets/theme_mode_tile.h"
#include "app/core/widgets/theme_toggle_button.h"
#include "app/core/widgets/widget_support.h"
#include "tools/gallery/gallery_support.h"
#include "tools/gallery/flow_layout.h"
#include "tools/gallery/gallery_look.h"

namespace brivel::gallery {

namespace {

// Gives the three builders below one shared gap between their blocks, so changing it here moves
// them all together.
QWidget* column(const QList<QWidget*>& items) { return stack(items, AppSpacing::md); }

// The brand panel of the sign-in page, where the logo always takes its dark-background picture.
class BrandPanel : public QWidget {
 public:
  BrandPanel() {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(AppSpacing::lg, AppSpacing::md, AppSpacing::lg, AppSpacing::md);
    // `true` asks for the dark-background picture outright. The panel paints the same dark fill in
    // either theme, so a logo that followed the theme could end up dark on dark.
    layout->addWidget(new BrivelLogo(56, true));
    layout->addStretch(1);
  }

 protected:
  // Draws the rounded fill behind the logo. Qt paints a widget before its children, so the logo
  // lands on top. The fill is a literal colour rather than an AppColors entry, which keeps the
  // panel dark when the theme is light.
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A fresh painter has a thin black pen, and drawRoundedRect would stroke an outline with it.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x0E, 0x13, 0x1B));
    painter.drawRoundedRect(rect(), AppRadius::lg, AppRadius::lg);
  }
};

QWidget* theme() {
  auto* toggle = new ThemeToggleButton();
  auto* row = new QWidget;
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(AppSpacing::md);
  line->addWidget(toggle);
  // Stretch 1 against the button's 0 hands the row's spare width to the text.
  line->addWidget(new AppText(t(u"دکمهی تغییر حالت روشن و تاریک"), AppTextStyles::size12.c(AppColors::textSecondary), 1), 1);
  QList<QWidget*> tints;
  // The braced list is deduced as one std::initializer_list, so each entry must be the same pair
  // type. The icon is used only to build the tint; the badge itself shows the label.
  for (const auto& [icon, label] : {std::pair{AppIcon::wallet, t(u"مالی")}, std::pair{AppIcon::calendar, t(u"نوبتها")},
                                    std::pair{AppIcon::store, t(u"فروشگاه")}, std::pair{AppIcon::paw, t(u"پتها")},
                                    std::pair{AppIcon::car, t(u"سفرها")}})
    tints << new StatusBadge(label, IconTint(icon));
  return column({row, new ThemeModeTile(), labelled(t(u"رنگ هر آیکن"), flowRow(tints))});
}

QWidget* menuAndLogo() {
  // One list feeds both the three-dot button and the laid-out pop-up, so the two show the same
  // entries. Only the last entry names a colour of its own.
  const QList<AppMenuAction> actions{{t(u"ویرایش"), {}, std::nullopt},
                                     {t(u"غیرفعال کردن"), {}, std::nullopt},
                                     {t(u"حذف"), {}, AppColors::danger}};
  auto* button = new AppOverflowMenu(actions);
  // The pop-up's look, laid into the page instead of opened over it.
  auto* open = new AppOverflowPopup(actions, {}, nullptr, false);
  auto* menuRow = new QWidget;
  auto* line = new QHBoxLayout(menuRow);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(AppSpacing::lg);
  // The top alignment keeps the button at its own height; without it the row would give it the
  // full height of the taller pop-up beside it.
  line->addWidget(button, 0, Qt::AlignTop);
  line->addWidget(open, 0, Qt::AlignTop);
  line->addStretch(1);
  return column({labelled(t(u"منوی سه نقطه"), menuRow), labelled(t(u"نشان بریول"), new BrivelLogo(48)),
                 labelled(t(u"روی پسزمینهی تیره"), new BrandPanel())});
}

// The narrow shells' bottom bar: one item selected, counts below and above a hundred, and the
// same items with nothing selected.
QWidget* bottomNavigation() {
  const QList<AppNavItem> items{{t(u"خانه"), AppIcon::home, 0, std::nullopt},
                                {t(u"سفارشها"), AppIcon::box, 3, std::nullopt},
                                {t(u"محصولات"), AppIcon::tag, 120, std::nullopt},
                                {t(u"مالی"), AppIcon::wallet, 0, std::nullopt},
                                {t(u"بیشتر"), AppIcon::moreVertical, 0, std::nullopt}};
  // The second argument is a zero-based position in `items`: 0 picks the home entry, while -1
  // matches none.
  return column({labelled(t(u"یک مورد انتخاب شده"), new AppBottomNav(items, 0)),
                 labelled(t(u"بدون انتخاب"), new AppBottomNav(items, -1))});
}

}  // namespace

// Pairs each section's title with a function that builds it. No widget exists until that function
// is called, and each call builds a new tree.
QList<GallerySection> lookSections() {
  return {
      {t(u"پوسته"), [] { return new AppSection(AppIcon::sun, t(u"حالت نمایش و رنگها"), theme()); }},
      {t(u"منو"), [] { return new AppSection(AppIcon::moreVertical, t(u"منو و نشان"), menuAndLogo()); }},
      {t(u"ناوبری"), [] { return new AppSection(AppIcon::home, t(u"ناوبری پایین"), bottomNavigation()); }},
  };
}

}  // namespace brivel::gallery
