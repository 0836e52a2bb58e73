/*
 * Lays out the bar's title, buttons and user chip, reads the signed-in user as the last step of
 * construction, and paints the card behind them. The chip calls back into the bar to open its
 * menu, and the menu's sign-out entry starts a sequence of questions before the app is left. The
 * user read and the sign-out both suspend, so they hold the bar through a QPointer and check it
 * before touching members again. A default name and the loaded name compete for one label, and
 * nameLoaded_ decides which wins.
 */
#include "app/features/provider_chrome/presentation/widgets/companion_top_bar.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QJsonObject>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

#include <exception>

#include "app/core/design/app_radius.h"
#include "app/core/design/app_text_styles.h"
#include "app/core/motion/focus_ring.h"
#include "app/core/network/dio_client.h"
#include "app/core/notifications/presentation/widgets/brivel_notification_bell.h"
#include "app/core/router/app_router.h"
#include "app/core/setup/panel_menu.h"
#include "app/core/setup/sign_out.h"
#include "app/core/theme/app_colors.h"
#include "app/core/widgets/app_confirm_dialog.h"
#include "app/core/widgets/app_icon.h"
#include "app/core/widgets/app_overflow_menu.h"
#include "app/core/widgets/brivel_support.h"
#include "app/core/widgets/theme_toggle_button.h"
#include "app/core/widgets/widget_support.h"
#include "app/features/auth/data/auth_api.h"
#include "app/features/provider_chrome/presentation/widgets/provider_picture.h"

namespace brivel {

namespace {

// The tappable chip of the signed-in user: a click, Enter or Space opens its menu.
class TopBarUserChip : public QWidget {
 public:
  TopBarUserChip(std::function<void()> onTap, QWidget* parent) : QWidget(parent), onTap_(std::move(onTap)) {
    setObjectName(QStringLiteral("topBarUser"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QStringLiteral("حساب کاربری"));
    FocusRing::attach(this, AppRadius::sm);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    // The chip has a background only while hovered, so the enter and leave handlers must ask for a
    // repaint or the fill would appear late or stay behind.
    if (!underMouse()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(atOpacity(AppColors::textMuted, 0.08));
    painter.drawRoundedRect(QRectF(rect()), AppRadius::sm, AppRadius::sm);
  }
  void enterEvent(QEnterEvent*) override { update(); }
  void leaveEvent(QEvent*) override { update(); }
  void mouseReleaseEvent(QMouseEvent* event) override {
    // Acting on release inside the chip lets a user cancel by dragging off it before letting go.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap_) onTap_();
  }
  void keyPressEvent(QKeyEvent* event) override {
    const int key = event->key();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) && onTap_) {
      onTap_();
      return;
    }
    // Other keys go to the base class, which leaves them unhandled so that a parent can still
    // react to them.
    QWidget::keyPressEvent(event);
  }

 private:
  std::function<void()> onTap_;
};

}  // namespace

CompanionTopBar::CompanionTopBar(QString title, std::function<void()> onPanels, HttpClient* client, QWidget* parent)
    : QWidget(parent), onPanels_(std::move(onPanels)) {
  setObjectName(QStringLiteral("companionTopBar"));
  // The top margin is part of the widget: 20 + 48 gives a fixed height of 68, and paintEvent
  // leaves the upper 20 unpainted.
  setFixedHeight(kTopMargin + kHeight);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(kSideMargin + AppSpacing::lg, kTopMargin, kSideMargin + AppSpacing::sm, 0);
  row->setSpacing(AppSpacing::xs);
  title_ = new AppText(std::move(title), AppTextStyles::size14.c(AppColors::textPrimary), 1, this);
  title_->setObjectName(QStringLiteral("topBarTitle"));
  row->addWidget(title_, 1, Qt::AlignVCenter);
  row->addWidget(new ThemeToggleButton(this), 0, Qt::AlignVCenter);
  row->addWidget(new BrivelSupportCallButton(this), 0, Qt::AlignVCenter);
  auto* bell = new BrivelNotificationBell(this);
  bell->setObjectName(QStringLiteral("topBarBell"));
  row->addWidget(bell, 0, Qt::AlignVCenter);
  row->addSpacing(6);

  auto* chip = new TopBarUserChip([this] { openUserMenu(); }, this);
  chip_ = chip;
  auto* chipRow = new QHBoxLayout(chip);
  chipRow->setContentsMargins(AppSpacing::xs, AppSpacing::xxs, AppSpacing::xs, AppSpacing::xxs);
  chipRow->setSpacing(AppSpacing::sm);
  avatar_ = new ProviderPicture(30, -1, AppIcon::user, chip);
  avatar_->setObjectName(QStringLiteral("topBarUserPicture"));
  chipRow->addWidget(avatar_);
  // Starts with the default in displayName_; loadUser or setDefaultName replaces the text later,
  // and the maximum width keeps a long name from pushing the row apart.
  name_ = new AppText(displayName_, AppTextStyles::size12.c(AppColors::textPrimary), 1, chip);
  name_->setObjectName(QStringLiteral("topBarUserName"));
  name_->setMaximumWidth(kNameWidth);
  chipRow->addWidget(name_);
  chipRow->addWidget(new AppIconView(AppIcon::chevronDown, 14, AppColors::textMuted, chip));
  row->addWidget(chip, 0, Qt::AlignVCenter);

  // Kept last because the coroutine starts running at once, and its result goes to name_ and
  // avatar_, which must exist by then.
  loadUser(client ? client : &DioClient::instance().httpClient());
}

void CompanionTopBar::openUserMenu() {
  QPointer<CompanionTopBar> self(this);
  // The user's other panels as the hub last listed them, then the hub itself and signing out.
  QList<AppMenuAction> actions;
  for (const PanelMenuEntry& entry : panelMenuEntries()) actions.append({entry.title, entry.open, std::nullopt});
  // The menu's callbacks may run after the bar has gone, so they go through the guarded pointer
  // instead of a bare this.
  actions.append({kPanelsEntry, [self] { if (self && self->onPanels_) self->onPanels_(); }, std::nullopt});
  actions.append({kSignOutEntry, [self] { if (self) self->signOut(); }, AppColors::danger});
  openOverflowPopup(chip_, actions);
}

QCoro::Task<void> CompanionTopBar::signOut() {
  QPointer<CompanionTopBar> self(this);
  const ConfirmArgs args{kSignOutEntry, QStringLiteral("از حساب کاربری خود خارج می‌شوید؟"), QStringLiteral("خروج"), true};
  const bool sure = co_await confirmAppAction(this, args);
  // The bar can be destroyed while the dialog is open; a vanished bar ends the sequence just as a
  // refusal does.
  if (!self || !sure) co_return;
  if (AppRouter* router = AppRouter::existing()) {
    const bool leave = co_await router->leaveGuards().mayLeave();
    if (!leave) co_return;
    // The router is looked up again because it may have gone during the wait. The guards are
    // cleared once they have agreed, so leaving does not ask the same question twice.
    if (AppRouter* still = AppRouter::existing()) still->leaveGuards().clearAll();
  }
  // The bar goes with the shell once the app leaves for the sign-in page: nothing of it is used
  // after this.
  co_await signOutOfApp();
}

void CompanionTopBar::setTitle(const QString& title) { title_->setText(title); }

void CompanionTopBar::setDefaultName(const QString& name) {
  // Once a real name has been read, a late default is ignored. If the user has no name,
  // nameLoaded_ stays false and later defaults still apply.
  if (nameLoaded_ || name.isEmpty()) return;
  displayName_ = name;
  name_->setText(name);
}

QString CompanionTopBar::title() const { return title_->text(); }

QCoro::Task<void> CompanionTopBar::loadUser(HttpClient* client) {
  QPointer<CompanionTopBar> self(this);
  QJsonObject user;
  bool failed = false;
  try {
    AuthApi api(*client);
    user = co_await api.fetchCurrentUser();
  } catch (...) {
    // Any failure of the read is absorbed here: the bar keeps its default name and placeholder,
    // and userLoaded is still emitted below.
    failed = true;
  }
  if (!self) co_return;
  if (!failed && !user.isEmpty()) {
    // Trimming covers missing parts: with only a last name "B" the text " B" becomes "B", and with
    // neither part it becomes empty and is not used.
    const QString name = (user.value(QStringLiteral("firstName")).toString() + QLatin1Char(' ') +
                          user.value(QStringLiteral("lastName")).toString())
                             .trimmed();
    const QJsonValue picture = user.value(QStringLiteral("picture"));
    const QString path = picture.isObject() ? picture.toObject().value(QStringLiteral("url")).toString().trimmed() : QString();
    if (!name.isEmpty()) {
      nameLoaded_ = true;
      displayName_ = name;
      name_->setText(name);
    }
    if (!path.isEmpty()) {
      if (const std::optional<QString> url = DioClient::fileUrl(path)) {
        pictureUrl_ = *url;
        avatar_->setUrl(*url);
      }
    }
  }
  Q_EMIT userLoaded();
}

void CompanionTopBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // The half-pixel inset keeps the one-pixel border sharp and inside the widget: at width 400 the
  // card runs from 10.5 to 389.5, and vertically from 20.5 to 67.5.
  const QRectF bar = QRectF(kSideMargin + 0.5, kTopMargin + 0.5, width() - 2 * kSideMargin - 1, kHeight - 1);
  painter.setPen(QPen(QColor(AppColors::border), 1));
  painter.setBrush(QColor(AppColors::surface));
  painter.drawRoundedRect(bar, AppRadius::lg, AppRadius::lg);
}

}  // namespace brivel
