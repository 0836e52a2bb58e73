/*
 * Builds the frame around the driver's pages: a top bar, plus a sidebar on wide windows or a
 * bottom bar with a floating power button on narrow ones. A new location, or a width that crosses
 * the wide limit, goes through build(), which replaces the chrome but keeps the same navigator and
 * countdown. Between builds, signals from the online state, the reserve count and the published
 * map actions run the sync methods, which patch the current chrome in place. Presses take the
 * opposite way, through navigateTo or requestOnline. The sync methods and the power button's
 * placement rely on pointers that build() resets, so they return early when a part is absent.
 */
#include "app/features/driver/presentation/pages/driver_shell.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "app/core/design/app_radius.h"
#include "app/core/design/app_text_styles.h"
#include "app/core/notifications/presentation/widgets/brivel_notification_bell.h"
#include "app/core/platform/app_lifecycle.h"
#include "app/core/platform/clock.h"
#include "app/core/router/app_router.h"
#include "app/core/router/navigation_state.h"
#include "app/core/theme/app_colors.h"
#include "app/core/tour/coach.h"
#include "app/core/tour/coach_texts.h"
#include "app/core/widgets/app_bottom_nav.h"
#include "app/core/widgets/app_icon.h"
#include "app/core/widgets/app_icon_button.h"
#include "app/core/widgets/brivel_support.h"
#include "app/core/widgets/provider_back_scope.h"
#include "app/core/widgets/widget_support.h"
#include "app/features/driver/presentation/view_models/driver_session_state.h"
#include "app/features/driver/presentation/widgets/driver_map_widget.h"
#include "app/features/driver/presentation/widgets/driver_online_controls.h"

namespace brivel {

using tour::Coach;
using tour::CoachTip;

namespace {

// Compared as whole strings with the location, so a location with anything appended matches none
// of them.
const QString kHome = QStringLiteral("/driver");
const QString kUpcoming = QStringLiteral("/driver/upcoming");
const QString kProfile = QStringLiteral("/driver/profile");
const QString kProfiles = QStringLiteral("/profiles");

// The route is both where a press leads and the key by which the active mark and the badge are
// matched.
struct DriverNavEntry {
  QString label;
  AppIcon icon;
  QString route;
};

// The list order is the order from top to bottom. The profile is listed here but not in the bottom
// bar, where the top bar's button is the way to it.
QList<DriverNavEntry> sidebarEntries() {
  return {{QStringLiteral("میز کار و نقشه زنده"), AppIcon::car, kHome},
          {QStringLiteral("سفرهای رزروشده و سرویس"), AppIcon::calendar, kUpcoming},
          {QStringLiteral("کیف‌پول و تسویه حساب"), AppIcon::wallet, QStringLiteral("/driver/wallet")},
          {QStringLiteral("تاریخچه سفرها"), AppIcon::clock, QStringLiteral("/driver/history")},
          {QStringLiteral("پروفایل و خودرو"), AppIcon::user, kProfile}};
}

// The entry's step number in the tour. The values leave 20 free for the power button, which stands
// between the second and third entries.
struct BottomEntry {
  DriverNavEntry entry;
  int tourOrder;
};

// build() reads exactly the indexes 0 to 3, two on each side of the power button, so a change in
// the number of entries needs a change there too.
QList<BottomEntry> bottomEntries() {
  return {{{QStringLiteral("نقشه و سفر"), AppIcon::mapPin, kHome}, 10},
          {{QStringLiteral("رزروها"), AppIcon::calendar, kUpcoming}, 11},
          {{QStringLiteral("کیف‌پول"), AppIcon::wallet, QStringLiteral("/driver/wallet")}, 30},
          {{QStringLiteral("تاریخچه"), AppIcon::clock, QStringLiteral("/driver/history")}, 31}};
}

// One pressable entry of the sidebar or the bottom bar: active on an exact match of its route.
class DriverNavButton : public QWidget {
 public:
  // The vertical form stacks the icon over the label for the bottom bar; the other form sets them
  // side by side for the sidebar.
  DriverNavButton(DriverNavEntry entry, bool vertical, std::function<void(const QString&)> onTap, QWidget* parent)
      : QWidget(parent), entry_(std::move(entry)), vertical_(vertical), onTap_(std::move(onTap)) {
    // syncBadge finds the buttons by these two names, so they must change together.
    setObjectName(vertical ? QStringLiteral("driverBottomItem") : QStringLiteral("driverSidebarItem"));
    // syncBadge reads this property to pick the button that carries the reserve count.
    setProperty("route", entry_.route);
    // Lets the button take focus by Tab as well as by click, which keyPressEvent and the focus
    // ring depend on.
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(entry_.label);
    setToolTip(entry_.label);
    setFixedHeight(vertical ? 58 : 40);
    // paintEvent sets no font of its own: a painter opened on a widget starts with that widget's
    // font.
    setFont((vertical ? AppTextStyles::size11 : AppTextStyles::size13).font());
  }
  const QString& route() const { return entry_.route; }
  void setActive(bool active) {
    if (active_ == active) return;
    active_ = active;
    setProperty("active", active);
    update();
  }
  bool isActive() const { return active_; }
  // A count below 1 means no badge. Going from 3 to 0 deletes the view and makes no new one; a
  // first call with 0 returns at once, because badge_ starts at 0.
  void setBadge(int count) {
    if (count == badge_) return;
    badge_ = count;
    delete badgeView_;
    badgeView_ = nullptr;
    if (count >= 1) {
      badgeView_ = new NavBadge(count, this);
      badgeView_->setObjectName(QStringLiteral("driverNavBadge"));
      // A child added to a parent that is already visible stays hidden until it is shown.
      badgeView_->show();
    }
    placeBadge();
  }
  int badge() const { return badge_; }

 protected:
  // Everything but the badge is painted here; the badge is a child widget and so lies on top.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor accent(AppColors::brand);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    if (vertical_) {
      // In the 58 px height the pill covers 6 to 34 and the label 36 to 54, so the two never meet.
      const QRectF pill((width() - 48) / 2.0, 6, 48, 28);
      if (active_) {
        p.setPen(Qt::NoPen);
        p.setBrush(accent);
        p.drawRoundedRect(pill, 14, 14);
      }
      // The active icon grows from 20 to 22.4 px around the pill's centre, so it does not shift
      // when selected.
      const double side = active_ ? 20 * 1.12 : 20;
      paintAppIcon(p, entry_.icon, QRectF(pill.center().x() - side / 2, pill.center().y() - side / 2, side, side),
                   active_ ? QColor(255, 255, 255) : QColor(AppColors::textMuted), 1.8);
      p.setPen(active_ ? accent : QColor(AppColors::textMuted));
      p.drawText(QRect(0, 36, width(), 18), Qt::AlignCenter, fontMetrics().elidedText(entry_.label, Qt::ElideRight, width() - 4));
    } else {
      if (active_ || underMouse()) {
        p.setPen(Qt::NoPen);
        p.setBrush(active_ ? QColor(AppColors::selected) : atOpacity(AppColors::textMuted, 0.08));
        p.drawRoundedRect(QRectF(rect()), AppRadius::sm, AppRadius::sm);
      }
      const QColor colour = active_ ? accent : QColor(AppColors::textSecondary);
      const int pad = AppSpacing::md;
      // The icon stands at the start side, which is the right edge in a right-to-left layout.
      const QRectF icon(rtl ? width() - pad - 18 : pad, (height() - 18) / 2.0, 18, 18);
      paintAppIcon(p, entry_.icon, icon, colour, 1.8);
      const int start = pad + 18 + AppSpacing::sm;
      // With a badge the label gives up 40 px at its end side instead of the normal padding, which
      // leaves room for the badge view.
      const int end = badge_ >= 1 ? 40 : pad;
      const QRect text = rtl ? QRect(end, 0, width() - start - end, height()) : QRect(start, 0, width() - start - end, height());
      p.setPen(colour);
      p.save();
      p.setClipRect(text);  // never under the badge
      p.drawText(text, Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft), p.fontMetrics().elidedText(entry_.label, Qt::ElideRight, text.width()));
      p.restore();
    }
    // Drawn last so nothing covers it. The 1 px inset keeps the 2 px pen, which is centred on its
    // path, inside the widget.
    if (hasFocus()) {
      p.setPen(QPen(accent, 2));
      p.setBrush(Qt::NoBrush);
      p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), AppRadius::sm, AppRadius::sm);
    }
  }
  // The badge is in no layout, so it has to be placed again by hand at each new size.
  void resizeEvent(QResizeEvent*) override { placeBadge(); }
  // Entering and leaving must ask for a repaint, because the sidebar form's hover fill depends on
  // underMouse().
  void enterEvent(QEnterEvent*) override { update(); }
  void leaveEvent(QEvent*) override { update(); }
  // The press counts on release, and only with the pointer still inside, so dragging off the
  // button cancels it.
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap_) onTap_(entry_.route);
  }
  // Other keys go to the base class, so they can still reach the parent.
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
      if (onTap_) onTap_(entry_.route);
      return;
    }
    QWidget::keyPressEvent(event);
  }

 private:
  // Does nothing without a badge, so a resize may call it at any time.
  void placeBadge() {
    if (!badgeView_) return;
    const QSize size = badgeView_->sizeHint();
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    if (vertical_) {
      // 6 px above the icon and 10 px beyond its end edge.
      const int iconEnd = rtl ? width() / 2 - 10 : width() / 2 + 10;
      // With a width of 100 and a 16 px badge, left to right: the icon ends at 60 and the badge
      // covers 62 to 78. Mirrored, the icon ends at 40 and the badge covers 22 to 38.
      badgeView_->setGeometry(rtl ? iconEnd - 10 - size.width() / 2 : iconEnd + 10 - size.width() / 2, 0, size.width(), size.height());
    } else {
      // At the end edge and centred in height, within the space paintEvent keeps free of the
      // label.
      badgeView_->setGeometry(rtl ? AppSpacing::md : width() - AppSpacing::md - size.width(), (height() - size.height()) / 2, size.width(), size.height());
    }
  }

  DriverNavEntry entry_;
  bool vertical_;
  std::function<void(const QString&)> onTap_;
  bool active_ = false;
  int badge_ = 0;
  // Owned as a child widget; null while the count is below 1.
  NavBadge* badgeView_ = nullptr;
};

// A plain painted strip: the sidebar's surface and the wide top bar's surface with its rule.
class DriverChromeSurface : public QWidget {
 public:
  // Which side gets the rule. With start, the strip itself stands at the start side and its rule
  // is on the opposite edge, facing the content: x = 0 in right-to-left. With none, not even the
  // surface is filled, so what lies behind shows through.
  enum class Edge { start, bottom, top, none };
  DriverChromeSurface(Edge edge, QWidget* parent) : QWidget(parent), edge_(edge) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    if (edge_ == Edge::none) return;
    QPainter p(this);
    p.fillRect(rect(), QColor(AppColors::surface));
    p.setPen(QPen(QColor(AppColors::border), 1));
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    if (edge_ == Edge::bottom) p.drawLine(0, height() - 1, width(), height() - 1);
    if (edge_ == Edge::top) p.drawLine(0, 0, width(), 0);
    if (edge_ == Edge::start) p.drawLine(rtl ? 0 : width() - 1, 0, rtl ? 0 : width() - 1, height());
  }

 private:
  Edge edge_;
};

// A 40 px square rounded button of the top bar.
AppIconButton* topButton(AppIcon icon, const QString& tip, QWidget* parent) {
  auto* button = new AppIconButton(icon, tip, {40, 20, AppColors::textSecondary}, parent);
  return button;
}

}  // namespace

// A location that is not in the table gives an empty title. Home has no entry because build() puts
// the map controls in the title's place there.
QString driverPageTitle(const QString& location) {
  static const QHash<QString, QString> titles{{kUpcoming, QStringLiteral("رزروها")},
                                              {QStringLiteral("/driver/wallet"), QStringLiteral("کیف‌پول")},
                                              {QStringLiteral("/driver/history"), QStringLiteral("تاریخچه")},
                                              {kProfile, QStringLiteral("پروفایل و خودرو")}};
  return titles.value(location);
}

// A null dependency falls back to the shared instance. The shell keeps references, so whatever is
// passed in must outlive it. No chrome is made here; the first showLocation() does that.
DriverShell::DriverShell(const ShellContext& context, DriverShellDeps deps, QWidget* parent)
    : RouteShell(context, parent),
      online_(deps.online ? *deps.online : DriverOnlineState::instance()),
      badge_(deps.badge ? *deps.badge : DriverReserveBadge::instance()),
      clock_(deps.clock ? *deps.clock : Clock::system()),
      timers_(deps.timers ? *deps.timers : TimerSource::system()),
      lifecycle_(deps.lifecycle ? *deps.lifecycle : AppLifecycle::instance()),
      navigator_(context.navigator) {
  setObjectName(QStringLiteral("driverShell"));
  // Child widgets inherit the direction unless they set their own, so the rows in build() run from
  // right to left.
  setLayoutDirection(Qt::RightToLeft);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // Stays for the shell's whole life: build() swaps only the layout_ widget inside it, so the back
  // scope keeps the same child.
  frame_ = new QWidget;
  auto* frameLayout = new QVBoxLayout(frame_);
  frameLayout->setContentsMargins(0, 0, 0, 0);
  frameLayout->setSpacing(0);
  backScope_ = new ProviderBackScope(location_, kHome, frame_, {}, &router(), this);
  layout->addWidget(backScope_);

  // Made once and moved from one chrome to the next. It stays hidden until build() gives it a
  // place in the top bar, as it would otherwise lie over the shell's corner.
  countdown_ = new DriverOnlineCountdown(online_, clock_, timers_, this);
  countdown_->hide();
  connect(&online_, &DriverOnlineState::changed, this, &DriverShell::syncOnline);
  connect(&badge_, &DriverReserveBadge::countChanged, this, &DriverShell::syncBadge);
  connect(&lifecycle_, &AppLifecycle::resumed, this, [this] { online_.refresh(); });
  // The map's actions can appear or go while the chrome stays, so the controls follow the
  // publication and not only build().
  connect(&DriverMapActions::publication(), &DriverMapPublication::changed, this, &DriverShell::syncMapControls);
  // Comes after the connections so that a change it reports is heard. Before the first build
  // syncOnline has nothing to update and returns.
  online_.refresh();
}

DriverShell::~DriverShell() {
  // The pages go with the shell's children, after this body: the dashboard's leaving must not
  // reach a shell that is half gone.
  disconnect(&DriverMapActions::publication(), nullptr, this, nullptr);
  // Qt drops a receiver's connections on its own only in the QObject destructor, after the QWidget
  // destructor has deleted the children.
  disconnect(&online_, nullptr, this, nullptr);
  disconnect(&badge_, nullptr, this, nullptr);
  if (mapActionsWatch_) disconnect(mapActionsWatch_, nullptr, this, nullptr);
}

// Pressing the entry of the location already shown does nothing.
void DriverShell::navigateTo(const QString& route) {
  if (sameLocation(route, location_)) return;
  router().go(route);
}

// Changes no control itself: the toggle, the power button and the caption follow the state's
// changed signal through syncOnline.
void DriverShell::requestOnline(bool online) { setDriverOnline(this, online, online_); }

// The location must be stored before build(), which reads it for the active entries, the title and
// the map controls. The second argument is not used.
void DriverShell::showLocation(const QString& location, const QString&) {
  location_ = location;
  backScope_->setLocation(location);
  const bool wide = width() >= kWideFrom;
  if (!built_ || wide != wide_) {
    wide_ = wide;
    built_ = true;
    build();
  } else {
    build();  // the title or the map controls change with the location
  }
}

// Rebuilds only when the width crosses the wide limit; otherwise only the power button has to
// move. Before the first location there is no chrome to adjust.
void DriverShell::resizeEvent(QResizeEvent* event) {
  RouteShell::resizeEvent(event);
  if (!built_) return;
  const bool wide = width() >= kWideFrom;
  if (wide != wide_) {
    wide_ = wide;
    build();
  }
  placePowerButton();
}

// Takes the navigator and the countdown out of the old chrome, retires it, builds the top bar and
// then the wide or narrow form around it, and ends by filling in the live state. The kept widgets
// must be moved out first, since deleting a widget deletes its children.
void DriverShell::build() {
  // The old chrome may be what was pressed: it goes after this turn, the page and the countdown
  // stay.
  navigator_->setParent(frame_);
  // Back under the shell, so that it is not deleted along with the old chrome.
  countdown_->setParent(this);
  countdown_->hide();
  if (layout_) {
    frame_->layout()->removeWidget(layout_);
    layout_->hide();
    layout_->deleteLater();
  }
  // These pointed into the old chrome. They stay null where the new one lacks the part: the map
  // controls away from home, the power button and bottom bar in the wide form.
  mapControls_ = nullptr;
  powerButton_ = nullptr;
  bottomBar_ = nullptr;
  layout_ = new QWidget(frame_);
  layout_->setObjectName(wide_ ? QStringLiteral("driverShellWide") : QStringLiteral("driverShellNarrow"));
  frame_->layout()->addWidget(layout_);
  const auto go = [this](const QString& route) { navigateTo(route); };

  // The top bar.
  auto* bar = new DriverChromeSurface(wide_ ? DriverChromeSurface::Edge::bottom : DriverChromeSurface::Edge::none, layout_);
  bar->setObjectName(QStringLiteral("driverTopBar"));
  bar->setFixedHeight(56);
  auto* barRow = new QHBoxLayout(bar);
  barRow->setContentsMargins(AppSpacing::md, AppSpacing::xs, AppSpacing::md, AppSpacing::xs);
  barRow->setSpacing(AppSpacing::xs);
  auto* profile = topButton(AppIcon::user, QStringLiteral("پروفایل"), bar);
  profile->setObjectName(QStringLiteral("driverTopProfile"));
  profile->setProperty("active", location_ == kProfile);
  connect(profile, &AppIconButton::pressed, this, [go] { go(kProfile); });
  // The first argument is the step in the tour, not the place in the row: the map controls come
  // second in the row but carry 5.
  barRow->addWidget(new Coach(1, CoachTip{QStringLiteral("پروفایل راننده"), QStringLiteral("مشخصات، مدارک و وضعیت تأیید حساب شما اینجاست.")}, profile, bar));
  if (location_ == kHome) {
    // Left empty here; syncMapControls fills it at the end of build(), once the rest of the chrome
    // exists.
    mapControls_ = new QWidget(bar);
    mapControls_->setObjectName(QStringLiteral("driverMapControls"));
    auto* controls = new QHBoxLayout(mapControls_);
    controls->setContentsMargins(0, 0, 0, 0);
    controls->setSpacing(AppSpacing::xs);
    barRow->addWidget(new Coach(5, CoachTip{QStringLiteral("کنترل‌های نقشه"), QStringLiteral("بزرگ‌نمایی، کوچک‌نمایی، رفتن به موقعیت خودتان و دیدن کل مسیر سفر.")},
                                mapControls_, bar),
                      1);
  } else {
    auto* title = new AppText(driverPageTitle(location_), AppTextStyles::size14.c(AppColors::textPrimary), 1, bar);
    title->setObjectName(QStringLiteral("driverTopTitle"));
    barRow->addWidget(title, 1);
  }
  // The narrow form has the floating power button for this instead.
  if (wide_) {
    auto* toggle = new DriverOnlineToggle(online_.isOnline(), [this](bool value) { requestOnline(value); }, bar);
    barRow->addWidget(toggle);
  }
  barRow->addWidget(countdown_);
  // A countdown without text is hidden, and a hidden widget takes no room in the row.
  countdown_->setVisible(!countdown_->text().isEmpty());
  barRow->addWidget(new Coach(2, CoachTip{QStringLiteral("تماس با پشتیبانی"), QStringLiteral("هر وقت سؤال یا مشکلی داشتید، با این دکمه مستقیم با پشتیبانی بریول تماس بگیرید.")},
                              new BrivelSupportCallButton(bar), bar));
  auto* bell = new BrivelNotificationBell(bar);
  bell->setObjectName(QStringLiteral("driverTopBell"));
  barRow->addWidget(new Coach(3, CoachTip{QStringLiteral("اعلان‌ها"), QStringLiteral("رزرو یا سفارش تازه، پرداخت و پیام‌های مهم اینجا جمع می‌شوند. عدد قرمز یعنی اعلان خوانده‌نشده دارید؛ با لمس آن فهرست اعلان‌ها باز می‌شود.")},
                              bell, bar));
  auto* exit = topButton(AppIcon::logout, QStringLiteral("خروج به انتخاب نقش"), bar);
  exit->setObjectName(QStringLiteral("driverTopExit"));
  // Only navigates to the role choice; nothing here signs the driver out.
  connect(exit, &AppIconButton::pressed, this, [go] { go(kProfiles); });
  barRow->addWidget(new Coach(4, CoachTip{QStringLiteral("تعویض پنل"), QStringLiteral("اگر چند نقش دارید (مثلاً فروشگاه و راننده)، با این دکمه به صفحه‌ی انتخاب نقش برمی‌گردید و پنل دیگری را باز می‌کنید.")},
                              exit, bar));

  if (wide_) {
    auto* row = new QHBoxLayout(layout_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // Added to the row first, so it stands at the right in this right-to-left layout.
    auto* sidebar = new DriverChromeSurface(DriverChromeSurface::Edge::start, layout_);
    sidebar->setObjectName(QStringLiteral("driverSidebar"));
    sidebar->setFixedWidth(220);
    auto* column = new QVBoxLayout(sidebar);
    column->setContentsMargins(AppSpacing::md, AppSpacing::lg, AppSpacing::md, AppSpacing::lg);
    column->setSpacing(AppSpacing::xs);
    auto* brand = new QHBoxLayout;
    brand->setSpacing(AppSpacing::sm);
    auto* logo = new QWidget(sidebar);
    logo->setFixedSize(40, 40);
    auto* logoLayout = new QVBoxLayout(logo);
    logoLayout->setContentsMargins(10, 10, 10, 10);
    logoLayout->addWidget(new AppIconView(AppIcon::car, 20, AppColors::brand, logo));
    brand->addWidget(logo);
    brand->addWidget(new AppText(QStringLiteral("پتولان راننده"), AppTextStyles::size16.c(AppColors::textPrimary), 1, sidebar), 1);
    column->addLayout(brand);
    column->addSpacing(AppSpacing::sm);
    // At 1 px high its top line covers its whole surface, which leaves a plain divider.
    auto* rule = new DriverChromeSurface(DriverChromeSurface::Edge::top, sidebar);
    rule->setFixedHeight(1);
    column->addWidget(rule);
    column->addSpacing(AppSpacing::sm);
    for (const DriverNavEntry& entry : sidebarEntries()) {
      auto* item = new DriverNavButton(entry, false, go, sidebar);
      item->setActive(location_ == entry.route);
      // The count is set here because syncBadge runs only when the count changes, and a new button
      // starts at 0.
      if (entry.route == kUpcoming) item->setBadge(badge_.count());
      column->addWidget(item);
    }
    column->addStretch(1);
    auto* leave = new DriverNavButton({QStringLiteral("خروج به انتخاب نقش"), AppIcon::logout, kProfiles}, false, go, sidebar);
    // The name of its own replaces the one from the constructor and keeps this button out of
    // syncBadge's search.
    leave->setObjectName(QStringLiteral("driverSidebarExit"));
    column->addWidget(leave);
    row->addWidget(sidebar);
    auto* main = new QVBoxLayout;
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(0);
    main->addWidget(bar);
    main->addWidget(navigator_, 1);
    row->addLayout(main, 1);
  } else {
    auto* column = new QVBoxLayout(layout_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(bar);
    column->addWidget(navigator_, 1);
    auto* nav = new DriverChromeSurface(DriverChromeSurface::Edge::top, layout_);
    nav->setObjectName(QStringLiteral("driverBottomNavigation"));
    nav->setFixedHeight(64);
    auto* navRow = new QHBoxLayout(nav);
    navRow->setContentsMargins(AppSpacing::sm, 2, AppSpacing::sm, 4);
    navRow->setSpacing(0);
    const QList<BottomEntry> entries = bottomEntries();
    const auto addItem = [&](const BottomEntry& e) {
      auto* item = new DriverNavButton(e.entry, true, go, nav);
      item->setActive(location_ == e.entry.route);
      if (e.entry.route == kUpcoming) item->setBadge(badge_.count());
      // A route without a hint text uses its label as the tip's body.
      const QString body = tour::CoachTexts::navHint(e.entry.route).value_or(e.entry.label);
      navRow->addWidget(new Coach(e.tourOrder, CoachTip{e.entry.label, body}, item, nav), 1);
    };
    addItem(entries[0]);
    addItem(entries[1]);
    // Holds the middle of the bar free at the power button's width, 88 px, and shows the state
    // below it. The text stays empty until syncOnline sets it.
    auto* centre = new AppText({}, AppTextStyles::size11.c(AppColors::textMuted), 1, nav);
    centre->setObjectName(QStringLiteral("driverOnlineCaption"));
    centre->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    centre->setFixedWidth(88);
    navRow->addWidget(centre, 0, Qt::AlignBottom);
    addItem(entries[2]);
    addItem(entries[3]);
    column->addWidget(nav);
    bottomBar_ = nav;
    nav->installEventFilter(this);
    // The state is read when the button is pressed, not when it is built, so each press asks for
    // the opposite of the current state.
    auto* power = new DriverPowerButton(online_.isOnline(), [this] { requestOnline(!online_.isOnline()); }, layout_);
    // Belongs to layout_ but is added to no layout, so that it can float over the bar;
    // placePowerButton sets its position.
    powerButton_ = new Coach(20, CoachTip{QStringLiteral("آنلاین / آفلاین"), QStringLiteral("برای گرفتن سفر باید آنلاین باشید (دکمه سبز می‌شود). وقتی استراحت می‌کنید یا سفر نمی‌خواهید، آن را آفلاین کنید تا درخواست جدید برایتان نیاید.")},
                             power, layout_);
    powerButton_->setFixedSize(88, 88);
    powerButton_->show();
  }
  // Changing a widget's parent hides it, so the kept navigator must be shown again.
  navigator_->show();
  layout_->show();
  // The new chrome still lacks its caption and map buttons; these calls fill them from the current
  // state.
  syncOnline();
  syncMapControls();
  // The bar may not have its final geometry yet; eventFilter places the button again once the bar
  // moves or resizes.
  placePowerButton();
}

// Centres the 88 px button on the bar's top edge. In a layout 400 px wide with the bar's top at
// 736, it goes to x = 156 and y = 692 and reaches down to 780. Bar and button share the parent
// layout_, so their coordinates agree, and raise() keeps the button above the bar.
void DriverShell::placePowerButton() {
  if (!powerButton_ || !bottomBar_ || !layout_) return;
  const QRect bar = bottomBar_->geometry();
  powerButton_->move((layout_->width() - 88) / 2, bar.top() - 44);
  powerButton_->raise();
}

// Covers both forms without asking which is built: a control that is absent is simply not found.
// The search is recursive and takes in the open page too, as the navigator sits inside layout_.
void DriverShell::syncOnline() {
  if (!layout_) return;
  const bool online = online_.isOnline();
  for (auto* toggle : layout_->findChildren<DriverOnlineToggle*>()) toggle->setOnline(online);
  for (auto* power : layout_->findChildren<DriverPowerButton*>()) power->setOnline(online);
  if (auto* caption = layout_->findChild<AppText*>(QStringLiteral("driverOnlineCaption"))) {
    caption->setText(online ? QStringLiteral("آنلاین") : QStringLiteral("آفلاین"));
    caption->setTextStyle(AppTextStyles::size11.c(online ? AppColors::success : AppColors::textMuted));
  }
}

void DriverShell::syncBadge() {
  if (!layout_) return;
  // DriverNavButton declares no Q_OBJECT, so it cannot be searched for by type. The cast below is
  // unchecked: no other kind of widget under layout_, pages included, may carry these names
  // together with the reserve route.
  QList<QWidget*> items = layout_->findChildren<QWidget*>(QStringLiteral("driverSidebarItem"));
  items += layout_->findChildren<QWidget*>(QStringLiteral("driverBottomItem"));
  for (QWidget* widget : std::as_const(items))
    if (widget->property("route").toString() == kUpcoming) static_cast<DriverNavButton*>(widget)->setBadge(badge_.count());
}

void DriverShell::syncMapControls() {
  if (!mapControls_) return;
  auto* row = static_cast<QHBoxLayout*>(mapControls_->layout());
  while (QLayoutItem* item = row->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  // Drops the previous run's connection first, so actions that are no longer current stop
  // refreshing these controls and repeated runs do not add up.
  if (mapActionsWatch_) disconnect(mapActionsWatch_, nullptr, this, nullptr);
  DriverMapActions* actions = DriverMapActions::current();
  mapActionsWatch_ = actions;
  // With no map published the row stays empty until the publication signals a change.
  if (!actions) return;
  connect(actions, &DriverMapActions::changed, this, &DriverShell::syncMapControls, Qt::UniqueConnection);
  // Takes a pointer to the member, not a copy of the function, so a press runs whatever the
  // actions hold at that moment.
  const auto add = [&](AppIcon icon, const QString& tip, const QString& name, std::function<void()> DriverMapActions::*action, bool busy) {
    auto* button = topButton(icon, tip, mapControls_);
    button->setObjectName(name);
    button->setEnabled(!busy);
    // The actions may be gone before the button is, so the press checks for that and for an unset
    // function.
    QPointer<DriverMapActions> watched(actions);
    connect(button, &AppIconButton::pressed, this, [watched, action] {
      if (watched && (watched->*action)) (watched->*action)();
    });
    row->addWidget(button);
  };
  add(AppIcon::plus, QStringLiteral("بزرگ‌نمایی"), QStringLiteral("driverMapZoomIn"), &DriverMapActions::zoomIn, false);
  add(AppIcon::minus, QStringLiteral("کوچک‌نمایی"), QStringLiteral("driverMapZoomOut"), &DriverMapActions::zoomOut, false);
  // Disabled while a search for the position runs; the actions' changed signal rebuilds the row
  // and so enables it again.
  add(AppIcon::mapPin, QStringLiteral("موقعیت من"), QStringLiteral("driverMapLocate"), &DriverMapActions::locate, actions->locating());
  if (actions->hasTrip()) add(AppIcon::ruler, QStringLiteral("نمایش کل مسیر"), QStringLiteral("driverMapFit"), &DriverMapActions::fitTrip, false);
  // Takes up the spare width, so the buttons stay together at the start side.
  row->addStretch(1);
}

bool DriverShell::eventFilter(QObject* watched, QEvent* event) {
  // The power button floats over the bar's centre wherever the layout puts the bar.
  if (watched == bottomBar_ && (event->type() == QEvent::Move || event->type() == QEvent::Resize)) placePowerButton();
  // The filter only observes the bar; whether the event goes on is left to the base class.
  return RouteShell::eventFilter(watched, event);
}

void DriverShell::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), QColor(AppColors::background));
}

// The factory keeps its own copy of deps, and each call makes a new shell from it. Objects that
// deps points to are shared by those shells and must outlive them.
ShellFactory driverShell(DriverShellDeps deps) {
  return [deps](const ShellContext& context) -> RouteShell* { return new DriverShell(context, deps); };
}

}  // namespace brivel
